// libcurl loaded at run time (the requests on it are in WebRequestTest.cpp).
#include "engine/CurlLibrary.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/CommandRun.hpp"
#include "engine/WebRequestGate.hpp"

using namespace std::chrono_literals;
using engine::CurlLibrary;
namespace fs = std::filesystem;

namespace {

constexpr auto LOAD_BOUND = 20s; // a loaded machine, or a sanitizer build, loads slowly

// The game's start maps none of curl's libraries: they come with the first download.
TEST(CurlLibrary, TheGameLinksNoneOfCurlsLibraries) {
    const apptest::CommandResult ldd = apptest::runCommand("ldd " + std::string(TAMBERLIT_EXE));
    ASSERT_EQ(ldd.status, 0);
    EXPECT_NE(ldd.out.find("libmpg123"), std::string::npos) << ldd.out; // the listing worked
    for (const char* lib : {"libcurl", "libgnutls", "libssh2", "libldap", "libnghttp2", "libgssapi"})
        EXPECT_EQ(ldd.out.find(lib), std::string::npos) << lib << " in\n" << ldd.out;
}

struct BadFile {
    const char* name;
    std::function<std::string(const fs::path& dir)> make; // the file to load
    const char* expected;                                 // in the error, after "cannot load libcurl: "
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class CurlLibraryBadFile : public ::testing::TestWithParam<BadFile> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tamberlit-curl-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Whatever is wrong with the file, the load ends (it does not hang or crash) and says so.
TEST_P(CurlLibraryBadFile, FailsWithTheReason) {
    const std::string file = GetParam().make(dir_);
    CurlLibrary library(file);
    EXPECT_FALSE(library.failed()) << "nothing happens before start()";
    library.start();
    ASSERT_TRUE(library.waitForLoad(LOAD_BOUND));
    EXPECT_TRUE(library.failed());
    EXPECT_EQ(library.api(), nullptr);
    const std::string& error = library.error();
    EXPECT_EQ(error.rfind("cannot load libcurl: ", 0), 0u) << error;
    EXPECT_NE(error.find(file), std::string::npos) << "names the file: " << error;
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CurlLibraryBadFile,
    ::testing::Values(BadFile{"Missing", [](const fs::path& dir) { return (dir / "none.so").string(); }, "none.so"},
                      BadFile{"NotALibrary",
                              [](const fs::path& dir) {
                                  const fs::path file = dir / "text.so";
                                  std::ofstream(file) << "this is no shared library, however long it goes on\n";
                                  return file.string();
                              },
                              "text.so"},
                      // A real library, but not curl: the first function the table wants is not there.
                      BadFile{"AnotherLibrary", [](const fs::path&) { return std::string("libm.so.6"); },
                              "has no curl_global_init"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurlLibrary, TheSystemsLibraryGivesAWholeWorkingTable) {
    CurlLibrary library(CurlLibrary::DEFAULT_FILE);
    library.start();
    ASSERT_TRUE(library.waitForLoad(LOAD_BOUND));
    ASSERT_NE(library.api(), nullptr) << library.error();
    EXPECT_FALSE(library.failed());
    EXPECT_EQ(library.error(), "");
    const engine::CurlApi& api = *library.api();
    // The functions are curl's: a handle can be made, set up, read back and freed.
    CURL* easy = api.easyInit();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(api.easySetopt(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    char* url = nullptr;
    EXPECT_EQ(api.easyGetinfo(easy, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "http://127.0.0.1/");
    api.easyCleanup(easy);
    EXPECT_STRNE(api.easyStrerror(CURLE_COULDNT_CONNECT), api.easyStrerror(CURLE_OK));
}

using webtest::Gate;

// The main thread asks every frame; while the library loads, each answer comes at once.
TEST(CurlLibrary, AnswersAtOnceWhileTheLoadIsUnderWayAndLoadsOnce) {
    auto gate = std::make_shared<Gate>();
    auto opened = std::make_shared<std::atomic<int>>(0);
    CurlLibrary library(CurlLibrary::DEFAULT_FILE, [gate, opened](const std::string& file) {
        ++*opened;
        gate->wait();
        return CurlLibrary::open(file);
    });
    const auto started = std::chrono::steady_clock::now();
    library.start();
    library.start();
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_EQ(library.api(), nullptr);
        EXPECT_FALSE(library.failed());
    }
    EXPECT_FALSE(library.waitForLoad(20ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "no call waited for the gate";

    gate->open();
    ASSERT_TRUE(library.waitForLoad(LOAD_BOUND));
    EXPECT_NE(library.api(), nullptr) << library.error();
    library.start();
    EXPECT_EQ(opened->load(), 1);
}

} // namespace
