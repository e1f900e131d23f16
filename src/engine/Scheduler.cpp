#include "engine/Scheduler.hpp"

#include <algorithm>
#include <new>

#include "engine/Time.hpp"

namespace engine {

namespace {
// Frame times are sums of float steps; a wait of exactly N frames must not slip to N+1.
constexpr double TIME_EPSILON = 1e-6;
// Room reserved up front for pending routines and calls; more still works, it just grows once.
constexpr std::size_t RESERVED_ENTRIES = 64;

// Size classes of reused coroutine frames, bytes; our routines' frames are a few hundred bytes.
constexpr std::size_t FRAME_CLASSES[] = {128, 256, 512, 1024};
constexpr int FRAME_CLASS_COUNT = static_cast<int>(sizeof(FRAME_CLASSES) / sizeof(FRAME_CLASSES[0]));
// Free frames kept per class; frames freed beyond this go back to the heap.
constexpr std::size_t MAX_FREE_FRAMES = 64;

struct FreeFrame {
    FreeFrame* next;
};
struct FrameClass {
    FreeFrame* head = nullptr;
    std::size_t count = 0;
};
// Single-threaded on purpose (see RoutineFramePool).
FrameClass g_frameClasses[FRAME_CLASS_COUNT];

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every frame comes from the heap, so a frame used after its routine is
// destroyed is still reported.
constexpr bool POOL_FRAMES = false;
#else
constexpr bool POOL_FRAMES = true;
#endif

int frameClassOf(std::size_t size) {
    if (!POOL_FRAMES) return -1;
    for (int c = 0; c < FRAME_CLASS_COUNT; ++c)
        if (size <= FRAME_CLASSES[c]) return c;
    return -1;
}
} // namespace

void* RoutineFramePool::allocate(std::size_t size) {
    const int c = frameClassOf(size);
    if (c < 0) return ::operator new(size);
    FrameClass& fc = g_frameClasses[c];
    if (FreeFrame* f = fc.head) {
        fc.head = f->next;
        --fc.count;
        return f;
    }
    return ::operator new(FRAME_CLASSES[c]);
}

void RoutineFramePool::release(void* frame, std::size_t size) noexcept {
    const int c = frameClassOf(size);
    if (c < 0) {
        ::operator delete(frame);
        return;
    }
    FrameClass& fc = g_frameClasses[c];
    if (fc.count >= MAX_FREE_FRAMES) {
        ::operator delete(frame);
        return;
    }
    fc.head = new (frame) FreeFrame{fc.head};
    ++fc.count;
}

Scheduler::Scheduler(const Time& time) : time_(time) {
    routines_.reserve(RESERVED_ENTRIES);
    delayed_.reserve(RESERVED_ENTRIES);
    spareRoutines_.reserve(RESERVED_ENTRIES);
    spareDelayed_.reserve(RESERVED_ENTRIES);
    ready_.reserve(RESERVED_ENTRIES);
}

void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitFrame(h.promise().id); }

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->waitSeconds(h.promise().id, seconds);
}

Scheduler::~Scheduler() {
    for (auto& e : routines_)
        if (e->handle) e->handle.destroy();
}

void Scheduler::invoke(Component* owner, std::function<void()> fn, float seconds) {
    std::unique_ptr<Delayed> d;
    if (spareDelayed_.empty()) {
        d = std::make_unique<Delayed>();
    } else {
        d = std::move(spareDelayed_.back());
        spareDelayed_.pop_back();
        d->cancelled = false;
    }
    d->owner = owner;
    d->fn = std::move(fn);
    d->dueTime = time_.time + seconds;
    delayed_.push_back(std::move(d));
}

RoutineId Scheduler::start(Component* owner, Routine routine, const std::string& tag) {
    auto handle = routine.release();
    if (!handle) return 0;
    std::unique_ptr<Entry> e;
    if (spareRoutines_.empty()) {
        e = std::make_unique<Entry>();
    } else {
        e = std::move(spareRoutines_.back());
        spareRoutines_.pop_back();
        e->resumeAfterFrame = 0;
        e->resumeAtTime = 0;
        e->running = false;
        e->cancelled = false;
    }
    e->id = nextId_++;
    e->owner = owner;
    e->tag = tag;
    e->handle = handle;
    handle.promise().scheduler = this;
    handle.promise().id = e->id;
    Entry* raw = e.get();
    routines_.push_back(std::move(e));
    resume(*raw);
    return raw->id;
}

Scheduler::Entry* Scheduler::find(RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id) return e.get();
    return nullptr;
}

const Scheduler::Entry* Scheduler::find(RoutineId id) const {
    for (auto& e : routines_)
        if (e->id == id) return e.get();
    return nullptr;
}

void Scheduler::resume(Entry& e) {
    // The entry may move inside routines_ while the routine runs (it can start others), so
    // look it up again by id afterwards.
    RoutineId id = e.id;
    Routine::Handle h = e.handle;
    e.running = true;
    h.resume();
    Entry* after = find(id);
    if (!after) return;
    after->running = false;
    if (h.done() || after->cancelled) {
        h.destroy();
        after->handle = {};
        after->cancelled = true;
    }
}

void Scheduler::stop(RoutineId id) {
    Entry* e = find(id);
    if (!e || e->cancelled) return;
    e->cancelled = true;
    if (!e->running && e->handle) {
        e->handle.destroy();
        e->handle = {};
    }
}

void Scheduler::cancelTag(const std::string& tag) {
    // By index: destroying a routine's frame may start others, which appends to routines_.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        Entry& e = *routines_[i];
        if (!e.cancelled && e.tag == tag) stop(e.id);
    }
}

bool Scheduler::isRunning(RoutineId id) const {
    const Entry* e = find(id);
    return e && !e->cancelled && e->handle && !e->handle.done();
}

void Scheduler::cancelOwnedBy(const Component* owner) {
    for (std::size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i]->owner == owner) stop(routines_[i]->id);
    for (auto& d : delayed_)
        if (d->owner == owner) d->cancelled = true;
}

void Scheduler::waitFrame(RoutineId id) {
    if (Entry* e = find(id)) {
        e->resumeAfterFrame = time_.frameCount;
        e->resumeAtTime = 0;
    }
}

void Scheduler::waitSeconds(RoutineId id, float seconds) {
    if (Entry* e = find(id)) {
        e->resumeAfterFrame = time_.frameCount;
        e->resumeAtTime = time_.time + seconds;
    }
}

void Scheduler::step() {
    stepping_ = true;
    // Delayed calls first; calls scheduled by these calls wait for a later step.
    const std::size_t delayedCount = delayed_.size();
    for (std::size_t i = 0; i < delayedCount; ++i) {
        Delayed* d = delayed_[i].get();
        if (d->cancelled || d->dueTime > time_.time + TIME_EPSILON) continue;
        d->cancelled = true;
        auto fn = std::move(d->fn);
        fn();
    }
    // Then sequences whose wait is over, in start order.
    ready_.clear();
    for (auto& e : routines_) {
        if (e->cancelled || !e->handle || e->running) continue;
        if (e->resumeAfterFrame >= time_.frameCount) continue;
        if (e->resumeAtTime > time_.time + TIME_EPSILON) continue;
        ready_.push_back(e->id);
    }
    for (RoutineId id : ready_) {
        Entry* e = find(id);
        if (e && !e->cancelled && e->handle) resume(*e);
    }
    stepping_ = false;
    sweep();
}

namespace {
// Moves the finished entries of `list` to `spare`, keeping the order of the others.
template <class T, class Done>
void recycle(std::vector<std::unique_ptr<T>>& list, std::vector<std::unique_ptr<T>>& spare, Done done) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (done(*list[i]))
            spare.push_back(std::move(list[i]));
        else if (kept != i)
            list[kept++] = std::move(list[i]);
        else
            ++kept;
    }
    list.resize(kept);
}
} // namespace

void Scheduler::sweep() {
    recycle(delayed_, spareDelayed_, [](Delayed& d) {
        if (!d.cancelled) return false;
        d.owner = nullptr;
        d.fn = nullptr; // drops what the call captured now, not at reuse
        return true;
    });
    recycle(routines_, spareRoutines_, [](Entry& e) {
        if (!e.cancelled || e.running || e.handle) return false;
        e.owner = nullptr;
        return true;
    });
}

std::size_t Scheduler::pendingCount() const {
    std::size_t n = 0;
    for (auto& d : delayed_) n += d->cancelled ? 0 : 1;
    for (auto& e : routines_) n += (!e->cancelled && e->handle) ? 1 : 0;
    return n;
}

} // namespace engine
