// An ad event whose handlers change it while it is being delivered: the ads' handlers detach
// one another and destroy the ad that sent the event.
#include "services/AdEvent.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Sender {};
using Event = AdEvent<Sender, int>;

TEST(AdEventTest, HandlersDetachedOrAttachedDuringDeliveryWaitForTheNextOne) {
    Event event;
    Sender sender;
    std::vector<std::string> calls;
    Event::Connection second = 0;
    event.connect([&](Sender&, const int& v) {
        calls.push_back("first " + std::to_string(v));
        event.disconnect(second);
        event.connect([&](Sender&, const int& w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = event.connect([&](Sender&, const int&) { calls.push_back("second"); });
    EXPECT_EQ(event.connect({}), 0u);

    event.emit(sender, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    event.emit(sender, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "added 2"}));
}

TEST(AdEventTest, AHandlerThatDestroysTheEventEndsTheDelivery) {
    auto event = std::make_unique<Event>();
    Sender sender;
    int after = 0;
    event->connect([&](Sender&, const int&) { event.reset(); });
    event->connect([&](Sender&, const int&) { ++after; });
    event->emit(sender, 0);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(after, 0);
}

} // namespace
