#include "engine/Scheduler.hpp"

#include <algorithm>

#include "engine/Time.hpp"

namespace engine {

namespace {
// Frame times are sums of float steps; a wait of exactly N frames must not slip to N+1.
constexpr double TIME_EPSILON = 1e-6;
} // namespace

void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitFrame(h.promise().id); }

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->waitSeconds(h.promise().id, seconds);
}

Scheduler::~Scheduler() {
    for (auto& e : routines_)
        if (e->handle) e->handle.destroy();
}

void Scheduler::invoke(Component* owner, std::function<void()> fn, float seconds) {
    auto d = std::make_unique<Delayed>();
    d->owner = owner;
    d->fn = std::move(fn);
    d->dueTime = time_.time + seconds;
    delayed_.push_back(std::move(d));
}

RoutineId Scheduler::start(Component* owner, Routine routine, const std::string& tag) {
    auto handle = routine.release();
    if (!handle) return 0;
    auto e = std::make_unique<Entry>();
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
    std::vector<RoutineId> ids;
    for (auto& e : routines_)
        if (!e->cancelled && e->tag == tag) ids.push_back(e->id);
    for (RoutineId id : ids) stop(id);
}

bool Scheduler::isRunning(RoutineId id) const {
    const Entry* e = find(id);
    return e && !e->cancelled && e->handle && !e->handle.done();
}

void Scheduler::cancelOwnedBy(const Component* owner) {
    std::vector<RoutineId> ids;
    for (auto& e : routines_)
        if (e->owner == owner) ids.push_back(e->id);
    for (RoutineId id : ids) stop(id);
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
    std::vector<RoutineId> ready;
    for (auto& e : routines_) {
        if (e->cancelled || !e->handle || e->running) continue;
        if (e->resumeAfterFrame >= time_.frameCount) continue;
        if (e->resumeAtTime > time_.time + TIME_EPSILON) continue;
        ready.push_back(e->id);
    }
    for (RoutineId id : ready) {
        Entry* e = find(id);
        if (e && !e->cancelled && e->handle) resume(*e);
    }
    stepping_ = false;
    sweep();
}

void Scheduler::sweep() {
    std::erase_if(delayed_, [](const auto& d) { return d->cancelled; });
    std::erase_if(routines_, [](const auto& e) { return e->cancelled && !e->running && !e->handle; });
}

std::size_t Scheduler::pendingCount() const {
    std::size_t n = 0;
    for (auto& d : delayed_) n += d->cancelled ? 0 : 1;
    for (auto& e : routines_) n += (!e->cancelled && e->handle) ? 1 : 0;
    return n;
}

} // namespace engine
