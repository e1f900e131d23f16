// JSON read under its caps: no text of any shape can take the stack or the memory with it.
#include "engine/JsonReader.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

using engine::JsonReader;

// The counts are cast to size_t, so levels must not be negative: -1 would ask for a huge string.
// nested(3) gives [[[]]].
std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(static_cast<std::size_t>(levels), open) + std::string(static_cast<std::size_t>(levels), close);
}

// An object holding arrays nested `levels` deep in all (the object is the first level).
std::string objectHolding(int levels) { return R"({"a": )" + nested(levels - 1) + "}"; }

// {"a": {"a": ... {}}}, `levels` objects.
std::string objectsIn(int levels) {
    // The innermost object is the plain {} added at the end, so the loop starts at 1 and writes
    // one opener fewer than levels. For 3 levels it adds two openers, then {}, then two closing
    // braces.
    std::string text;
    for (int i = 1; i < levels; ++i) text += R"({"a": )";
    return text + "{}" + std::string(static_cast<std::size_t>(levels - 1), '}');
}

TEST(JsonReader, ReadsObjectsWithinTheCapsAndRefusesTheRestWithTheReason) {
    constexpr int MAX = JsonReader::MAX_DEPTH;
    struct Row {
        const char* what;
        std::string text;
        std::size_t maxBytes;
        const char* reason; // "" when it reads
    };
    // Each cap is tried on both sides: the text {"a":1} is 7 bytes, so it reads under 7 and is
    // refused under 6. The 80,000-level texts stay well below 1 << 20 bytes (the closed one is
    // 160,006), so only their depth can be what refuses them.
    const Row rows[] = {
        {"an object", R"({"a": [1, {"b": "c"}]})", 100, ""},
        {"as deep as allowed", objectHolding(MAX), 1 << 20, ""},
        {"exactly as long as allowed", R"({"a":1})", 7, ""},
        {"one level too deep", objectHolding(MAX + 1), 1 << 20, "nested deeper than"},
        {"objects as deep as allowed", objectsIn(MAX), 1 << 20, ""},
        {"objects one level too deep", objectsIn(MAX + 1), 1 << 20, "nested deeper than"},
        {"80,000 levels", "{\"a\":" + nested(80000) + "}", 1 << 20, "nested deeper than"},
        {"80,000 levels, never closed", "{\"a\":" + std::string(80000, '['), 1 << 20, "nested deeper than"},
        {"one byte too long", R"({"a":1})", 6, "longer than the 6 bytes allowed"},
        {"not JSON", "{\"a\": ", 100, "not a JSON object"},
        {"an array", "[1, 2]", 100, "not a JSON object"},
        {"a number", "7", 100, "not a JSON object"},
        {"nothing", "", 100, "not a JSON object"},
    };
    for (const Row& r : rows) {
        std::string error;
        const auto doc = JsonReader::parseObject(r.text, r.maxBytes, &error);
        if (*r.reason == '\0') {
            ASSERT_TRUE(doc) << r.what << ": " << error;
            EXPECT_TRUE(doc->is_object()) << r.what;
            // The library's own parser, which is given no cap here, runs only on rows that were
            // accepted, so the very deep texts never reach it.
            EXPECT_EQ(nlohmann::json::parse(r.text), *doc) << r.what;
        } else {
            EXPECT_FALSE(doc) << r.what;
            EXPECT_NE(error.find(r.reason), std::string::npos) << r.what << " gave: " << error;
        }
    }
}

} // namespace
