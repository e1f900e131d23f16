#pragma once
// An ad's event: handlers are attached and detached like the ad network's own events and are
// called with the ad that sent it and the event's record. A handler may destroy the ad (and so
// this event) or attach and detach handlers while the event is being delivered.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class Sender, class Args>
class AdEvent {
public:
    using Handler = std::function<void(Sender& sender, const Args& args)>;
    using Connection = std::uint64_t; // 0: none

    AdEvent() = default;
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;
    ~AdEvent() { *alive_ = false; }

    // An empty handler is not attached (and 0 is returned).
    Connection connect(Handler handler) {
        if (!handler) return 0;
        slots_.push_back({++lastConnection_, std::move(handler)});
        return lastConnection_;
    }
    void disconnect(Connection connection) {
        std::erase_if(slots_, [connection](const Slot& s) { return s.connection == connection; });
    }
    std::size_t handlerCount() const { return slots_.size(); }

    // Calls the handlers attached now, in the order they were attached; stops if one of them
    // destroys the event, and skips those detached by an earlier one.
    void emit(Sender& sender, const Args& args) {
        const std::shared_ptr<bool> alive = alive_;
        const std::vector<Slot> slots = slots_;
        for (const Slot& s : slots) {
            if (!*alive) return;
            const bool attached = std::any_of(slots_.begin(), slots_.end(),
                                              [&s](const Slot& now) { return now.connection == s.connection; });
            if (attached) s.handler(sender, args);
        }
    }

private:
    struct Slot {
        Connection connection = 0;
        Handler handler;
    };
    std::vector<Slot> slots_;
    Connection lastConnection_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
