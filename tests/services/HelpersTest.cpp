/*
 * Checks that the Helpers wrappers run a callback that is set, passing its arguments in order, and
 * do nothing for an empty std::function or a null function pointer. The callbacks append text to
 * one shared vector, which lets a test compare the whole sequence of calls at once. Both tests
 * clear it first, since it outlives a single test.
 */
#include "services/Helpers.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> calls;
void recordPlain() { calls.push_back("plain"); }
// std::to_string writes a float with six decimals, so 0.25f is recorded as "float 0.250000".
void recordFloat(float v) { calls.push_back("float " + std::to_string(v)); }

TEST(HelpersTest, UnsetCallbacksAreSkipped) {
    calls.clear();
    // Calling an empty std::function directly would throw std::bad_function_call.
    Helpers::Callback(std::function<void()>{});
    Helpers::CallbackWithValue(std::function<void(float)>{}, 0.5f);
    Helpers::CallbackWithValue(std::function<void(bool, int, float, std::string)>{}, true, 1, 2.0f, "x");
    void (*none)() = nullptr;
    Helpers::Callback(none);
    void (*noneFloat)(float) = nullptr;
    Helpers::CallbackWithValue(noneFloat, 1.0f);
    EXPECT_TRUE(calls.empty());
}

TEST(HelpersTest, SetCallbacksReceiveTheirValuesInOrder) {
    calls.clear();
    std::function<void()> plain = [] { calls.push_back("lambda"); };
    Helpers::Callback(plain);
    Helpers::Callback(&recordPlain);
    Helpers::CallbackWithValue(&recordFloat, 0.25f);
    Helpers::CallbackWithValue([](bool failed) { calls.push_back(failed ? "failed" : "ok"); }, true);
    Helpers::CallbackWithValue([](const std::string& a, int b) { calls.push_back(a + std::to_string(b)); },
                               std::string("path"), 2);
    // Each argument lands in its own digit, 1 * 100 + 2 * 10 + 3 = 123, so swapped arguments would
    // show.
    Helpers::CallbackWithValue([](int a, int b, int c) { calls.push_back(std::to_string(a * 100 + b * 10 + c)); }, 1, 2,
                               3);
    Helpers::CallbackWithValue(std::function<void(int, int, int, int)>(
                                   [](int a, int b, int c, int d) { calls.push_back(std::to_string(a + b + c + d)); }),
                               1, 2, 3, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"lambda", "plain", "float 0.250000", "failed", "path2", "123", "10"}));
}

} // namespace
