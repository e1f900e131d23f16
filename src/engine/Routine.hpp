#pragma once
// Timed sequences as C++20 coroutines:
//
//   engine::Routine fade(...) {
//       co_await engine::nextFrame();
//       co_await engine::seconds(1.0f);
//   }
//   component.startRoutine(fade(...), "tag");
//
// A routine is owned by the component that started it and is destroyed (its locals freed, no
// further code run) when cancelled or when its owner is destroyed.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Scheduler;
using RoutineId = std::uint64_t;

// Coroutine frames of routines come from here: a hit starts a few short routines (return to idle,
// particle stop), and reusing their frames keeps a playing frame off the heap. Frames are kept in
// free lists by size class and never handed back to the system; frames larger than the biggest
// class go to the global heap. Not thread-safe: routines are created and destroyed only on the
// engine's (single) thread.
class RoutineFramePool {
public:
    static void* allocate(std::size_t size);
    static void release(void* frame, std::size_t size) noexcept;
};

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        RoutineId id = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        static void* operator new(std::size_t size) { return RoutineFramePool::allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { RoutineFramePool::release(frame, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_{};
};

// Resumes in the scheduler step of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first scheduler step at which `seconds` of game time have passed.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }
inline WaitSeconds seconds(float s) { return {s}; }

} // namespace engine
