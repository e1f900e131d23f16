#pragma once
// Delayed calls and timed sequences, stepped once per frame after the component updates.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.hpp"

namespace engine {

class Component;
struct Time;

class Scheduler {
public:
    explicit Scheduler(const Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void invoke(Component* owner, std::function<void()> fn, float seconds);
    RoutineId start(Component* owner, Routine routine, const std::string& tag);
    void stop(RoutineId id);
    void cancelTag(const std::string& tag);
    bool isRunning(RoutineId id) const;
    // Forgets everything owned by a component that is being destroyed.
    void cancelOwnedBy(const Component* owner);

    // Runs the delayed calls that are due and resumes the sequences whose wait is over.
    void step();

    std::size_t pendingCount() const;

    // Used by the awaiters.
    void waitFrame(RoutineId id);
    void waitSeconds(RoutineId id, float seconds);

private:
    struct Entry {
        RoutineId id = 0;
        Component* owner = nullptr;
        std::string tag;
        Routine::Handle handle{};
        std::int64_t resumeAfterFrame = 0; // resume in a step whose frame is greater than this
        double resumeAtTime = 0;           // ... and whose time has reached this
        bool running = false;
        bool cancelled = false;
    };
    struct Delayed {
        Component* owner = nullptr;
        std::function<void()> fn;
        double dueTime = 0;
        bool cancelled = false;
    };

    Entry* find(RoutineId id);
    const Entry* find(RoutineId id) const;
    void resume(Entry& e);
    void sweep();

    const Time& time_;
    std::vector<std::unique_ptr<Entry>> routines_;
    std::vector<std::unique_ptr<Delayed>> delayed_;
    // Finished entries wait here for reuse (their tag strings keep their capacity), so starting a
    // routine or a delayed call in a playing frame takes nothing from the heap.
    std::vector<std::unique_ptr<Entry>> spareRoutines_;
    std::vector<std::unique_ptr<Delayed>> spareDelayed_;
    std::vector<RoutineId> ready_; // step's scratch list, kept for its capacity
    RoutineId nextId_ = 1;
    bool stepping_ = false;
};

} // namespace engine
