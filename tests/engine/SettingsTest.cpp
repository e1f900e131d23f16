// Publisher settings read from a file the game did not write and from the environment: whatever
// the file is or holds, the game starts on its defaults and the log says why.
#include "engine/Settings.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "engine/platform/Posix.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Settings;

// Builds Settings objects from small JSON files and checks what their typed getters return and
// which log lines they leave. The fixture owns a scratch directory, and write() puts a file there
// and returns the path the constructor takes. Where log lines are counted, the LogCapture is
// created before the Settings, so lines from loading count along with lines from the getters.
// Environment variables are set after construction and win over the file when they hold a usable
// number.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of one another's files.
        // Tests in one process share the path, so it is emptied before use too.
        dir = fs::temp_directory_path() / ("tamberlit-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary, flushed and closed at the end of this statement, before a
        // caller can open the path.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(SettingsFile, AFileThatCannotServeLeavesTheDefaultsAndSaysWhyInOneLine) {
    fs::create_directories(dir / "folder.json");
    struct Row {
        const char* what;
        std::string path;
        const char* logged;
    };
    // The deep file has a valid contentBaseUrl ahead of the nesting, so getting the default shows
    // that the whole file is refused. The long one passes the cap by the 22 bytes of JSON around
    // its FILE_MAX_BYTES characters. /dev/zero has no end, so reading it to the end would not
    // return.
    const Row rows[] = {
        {"a folder", (dir / "folder.json").string(), "a folder, not a file"},
        {"missing", (dir / "missing.json").string(), "no settings file at"},
        {"not JSON", write("broken.json", R"({"contentBaseUrl": )"), "not a JSON object"},
        {"an array", write("array.json", R"(["contentBaseUrl"])"), "not a JSON object"},
        {"nested 80,000 deep",
         write("deep.json",
               R"({"contentBaseUrl": "x", "deep": )" + std::string(80000, '[') + std::string(80000, ']') + "}"),
         "nested deeper than"},
        {"too long", write("long.json", R"({"contentBaseUrl": ")" + std::string(Settings::FILE_MAX_BYTES, 'x') + "\"}"),
         "longer than"},
        {"a device", "/dev/zero", "not a regular file"},
    };
    for (const Row& r : rows) {
        engine::LogCapture log;
        const Settings settings(r.path);
        EXPECT_EQ(settings.getString("contentBaseUrl", "default"), "default") << r.what;
        EXPECT_EQ(log.count(r.logged), 1) << r.what;
        EXPECT_EQ(log.lines().size(), 1u) << r.what;
    }
}

TEST_F(SettingsFile, ValuesOfTheWrongTypeGiveTheFallbackWithOneWarningPerKey) {
    const std::string path = write("typed.json", R"({
        "url": "http://a/", "urlNumber": 42, "urlList": ["http://a/"], "urlObject": {"a": 1},
        "count": 15, "countFloat": 15.0, "countText": "15", "countFraction": 15.5, "countHuge": 1e12,
        "countWords": "15 seconds", "countBool": true, "countNull": null,
        "ratio": 0.25, "ratioWhole": 2, "ratioText": " 0.5 ", "ratioWords": "half", "ratioHuge": 1e300,
        "secretNumber": 1234567})");
    engine::LogCapture log;
    const Settings settings(path);
    struct TextRow {
        const char* key;
        std::string expected;
    };
    for (const TextRow& r :
         {TextRow{"url", "http://a/"}, TextRow{"urlNumber", "fallback"}, TextRow{"urlList", "fallback"},
          TextRow{"urlObject", "fallback"}, TextRow{"absent", "fallback"}})
        EXPECT_EQ(settings.getString(r.key, "fallback"), r.expected) << r.key;
    struct IntRow {
        const char* key;
        int expected;
    };
    // A whole number passes however it is written (15, 15.0 or "15"), but 15.5 is not rounded and
    // 1e12 does not fit a 32-bit int. An absent key gives the fallback silently, while an explicit
    // null is also warned about.
    for (const IntRow& r : {IntRow{"count", 15}, IntRow{"countFloat", 15}, IntRow{"countText", 15},
                            IntRow{"countFraction", -1}, IntRow{"countHuge", -1}, IntRow{"countWords", -1},
                            IntRow{"countBool", -1}, IntRow{"countNull", -1}, IntRow{"absent", -1}})
        EXPECT_EQ(settings.getInt(r.key, -1), r.expected) << r.key;
    struct FloatRow {
        const char* key;
        float expected;
    };
    // Spaces around a number in text are accepted. 1e300 is a valid double but beyond the range of
    // float, so it is refused rather than turned into infinity.
    for (const FloatRow& r : {FloatRow{"ratio", 0.25f}, FloatRow{"ratioWhole", 2.0f}, FloatRow{"ratioText", 0.5f},
                              FloatRow{"ratioWords", -1.0f}, FloatRow{"ratioHuge", -1.0f}, FloatRow{"url", -1.0f}})
        EXPECT_EQ(settings.getFloat(r.key, -1.0f), r.expected) << r.key;
    EXPECT_EQ(settings.getString("secretNumber", "none"), "none");

    const char* refused[] = {"urlNumber", "urlList",   "urlObject",  "countFraction", "countHuge",   "countWords",
                             "countBool", "countNull", "ratioWords", "ratioHuge",     "secretNumber"};
    // The trailing " from" ends the key, so a search for url does not also count the line for
    // urlNumber.
    for (const char* key : refused) EXPECT_EQ(log.count("setting " + std::string(key) + " from"), 1) << key;
    EXPECT_EQ(log.count("setting url from"), 1) << "read as text once, refused as a number once";
    EXPECT_FALSE(log.contains("1234567")) << "a refused value stays out of the log";

    log.clear();
    settings.getString("urlNumber", "again");
    settings.getInt("countWords", 0);
    EXPECT_EQ(log.lines().size(), 0u) << "each key is warned about once";
}

TEST_F(SettingsFile, EnvironmentAndOverridesCountOnlyWhenTheWholeTextIsANumber) {
    const Settings settings(write("s.json", R"({"envCount": 3, "envRatio": 0.5})"));
    struct Row {
        const char* text;
        int asInt;
        float asFloat;
    };
    // The two getters judge the same text separately: 99999999999 overflows an int but is a fine
    // float, and 2.5 is no whole number. Refused text leaves 3 and 0.5.
    const Row rows[] = {
        {"15", 15, 15.0f}, {" 15 ", 15, 15.0f},       {"-2", -2, -2.0f}, {"15s", 3, 0.5f}, {"", 3, 0.5f},
        {"0x10", 3, 0.5f}, {"99999999999", 3, 1e11f}, {"2.5", 3, 2.5f},  {"inf", 3, 0.5f}, {"nan", 3, 0.5f},
    };
    // One Settings object serves all the rows, so the environment has to be looked up at the time
    // of the call, not when the file is loaded.
    for (const Row& r : rows) {
        engine::posix::setEnv(Settings::envName("envCount"), r.text);
        engine::posix::setEnv(Settings::envName("envRatio"), r.text);
        EXPECT_EQ(settings.getInt("envCount", 3), r.asInt) << '"' << r.text << '"';
        EXPECT_EQ(settings.getFloat("envRatio", 0.5f), r.asFloat) << '"' << r.text << '"';
    }
    engine::posix::unsetEnv(Settings::envName("envCount"));
    engine::posix::unsetEnv(Settings::envName("envRatio"));
    // The fallback here is 0, so a 3 can come only from the file.
    EXPECT_EQ(settings.getInt("envCount", 0), 3) << "the file again";
}

TEST_F(SettingsFile, ByteCapsArePositiveWholeNumbersOrTheirFallback) {
    const Settings settings(write("caps.json", R"({"capGood": 4096, "capZero": 0, "capNegative": -5,
                                                  "capText": "big", "capFraction": 10.5})"));
    struct Row {
        const char* key;
        std::size_t expected;
    };
    // 77 appears nowhere in the file, so it marks the fallback. 10.5 gives 77 too, not a cap cut
    // down to 10.
    for (const Row& r : {Row{"capGood", 4096}, Row{"capZero", 77}, Row{"capNegative", 77}, Row{"capText", 77},
                         Row{"capFraction", 77}, Row{"capAbsent", 77}})
        EXPECT_EQ(settings.byteCap({r.key, 77}), r.expected) << r.key;
    const Settings shipped(engine::Resources::path(Settings::FILE_NAME));
    EXPECT_EQ(shipped.byteCap(Settings::CHART_MAX_BYTES), static_cast<std::size_t>(Settings::CHART_MAX_BYTES.fallback))
        << "the shipped file and the built-in default agree";
}

} // namespace
