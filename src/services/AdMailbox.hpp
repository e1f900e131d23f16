#pragma once
// Ad events waiting for their provider's step. A provider posts an event when something happens
// (a load ends, a card closes) and delivers the posted ones at the end of its step, so handlers
// never run inside the call or the loop that caused them. An event whose ad is gone by then is
// dropped.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AdMailbox {
public:
    // Whose event it is: the event is dropped once every owner of the token has let it go.
    using Token = std::weak_ptr<const void>;

    void post(Token sender, std::function<void()> deliver) {
        pending_.push_back({std::move(sender), std::move(deliver)});
    }
    // Runs what was posted before this call, in posting order. Events posted by the handlers
    // wait for the next call.
    void deliver();
    bool empty() const { return pending_.empty(); }

private:
    struct Letter {
        Token sender;
        std::function<void()> deliver;
    };
    std::vector<Letter> pending_;
};
