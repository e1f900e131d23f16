/*
 * Checks that engine::UrlOpener::open logs the address by default, and that an installed handler
 * gets it instead and decides the returned value.
 */
#include "engine/UrlOpener.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.hpp"

namespace {

TEST(UrlOpenerTest, DefaultHandlerLogsAndAnInstalledOneReceivesTheUrl) {
    engine::LogCapture log;
    EXPECT_TRUE(engine::UrlOpener::open("market://details?id=a.b"));
    EXPECT_EQ(log.count("open url market://details?id=a.b"), 1);

    std::vector<std::string> opened;
    auto previous = engine::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return false;
    });
    // The handler's false comes back as the result of open().
    EXPECT_FALSE(engine::UrlOpener::open("mailto:x@y.test"));
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:x@y.test"});

    // Putting the previous handler back (or an empty one) brings the logging default back.
    engine::UrlOpener::setHandler(previous);
    log.clear();
    engine::UrlOpener::open("https://127.0.0.1/");
    EXPECT_EQ(log.count("open url https://127.0.0.1/"), 1);
    engine::UrlOpener::setHandler([](const std::string&) { return true; });
    engine::UrlOpener::setHandler(nullptr);
    log.clear();
    engine::UrlOpener::open("https://127.0.0.1/x");
    EXPECT_EQ(log.count("open url https://127.0.0.1/x"), 1);
    // Still 1: the calls after the handler was replaced did not reach it. It writes to a local
    // vector, so it must not stay installed beyond this test.
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
