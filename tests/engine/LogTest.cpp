// The log's lines: text from outside (addresses, file names, settings) cannot forge a line or
// drive the terminal, and a wrong level name never silences the errors.
#include "engine/Log.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

using engine::Log;

TEST(Log, ControlCharactersAreWrittenAsEscapes) {
    struct Row {
        std::string line;
        std::string written;
    };
    const Row rows[] = {
        {"plain text", "plain text"},
        {"http://x/\r\n[error] forged", "http://x/\\r\\n[error] forged"},
        {"tab\there", "tab\\there"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"Mærbrøl ♪", "Mærbrøl ♪"}, // UTF-8 is text, not control
    };
    for (const Row& r : rows) {
        engine::LogCapture log;
        Log::warn(r.line);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], r.written);
        EXPECT_EQ(Log::escaped(r.line), r.written);
    }
}

TEST(Log, AnUnknownLevelIsRefusedAndErrorsStillReachTheLog) {
    engine::LogCapture log;
    ASSERT_TRUE(Log::setLevel("warn"));
    for (const char* name : {"verbose", "", "WARN", "errors"}) {
        log.clear();
        EXPECT_FALSE(Log::setLevel(name)) << name;
        EXPECT_TRUE(log.contains("no log level")) << name;
        Log::info("hidden");
        Log::error("shown");
        EXPECT_FALSE(log.contains("hidden")) << name << ": the level stays at warn";
        EXPECT_TRUE(log.contains("shown")) << name;
    }
    ASSERT_TRUE(Log::setLevel("trace")); // what the capture runs at
}

} // namespace
