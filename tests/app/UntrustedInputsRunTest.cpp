// The real binary fed what it did not write: settings files, environment variables and input
// scripts. Whatever they are, it neither crashes nor hangs, and says what it refused in one line.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder with the inputs to be refused, removed again afterwards. The
// tests start the built program as a separate process and judge it by exit status and output.
class UntrustedInputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamberlit-untrusted-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // Creates dir as well, since missing parents are made along the way.
        fs::create_directories(dir / "folder");
        // The line starts as a well-formed event and is then padded with 10000 spaces, so its
        // length is the only thing to object to.
        std::ofstream(dir / "long-line.txt") << "0.5 down 0 1 2 " << std::string(10000, ' ') << "\n";
        std::ofstream(dir / "bad-time.txt") << "0.5 down 0 1 2\nsoon up 0 1 2\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(UntrustedInputs, TheGameRefusesWhatItCannotUseInOneLineAndNeverHangs) {
    // One start of the program. A refused input script ends it with status 1, while a settings
    // problem only falls back to the defaults and ends with 0.
    struct Row {
        const char* what;
        // Put into the shell command as it stands, so the shell handles its quotes and
        // substitutions.
        std::string environment;
        std::string arguments;
        int exitCode;
        std::vector<std::string> shown;    // each in the output
        std::vector<std::string> notShown; // none in the output
    };
    const std::string folder = (dir / "folder").string();
    // In the last row the shell's printf makes a real carriage return and line feed inside the
    // value. The output must show them as backslash text, because a raw line break would let the
    // value start a log line of its own. In the log level row both messages are expected, as the
    // bad level does not stop the script from being checked.
    const std::vector<Row> rows = {
        {"an input script that never ends",
         "",
         "--input-script /dev/zero",
         1,
         {"[error] cannot read input script /dev/zero: not a regular file"},
         {}},
        {"a folder as input script",
         "",
         "--input-script " + folder,
         1,
         {"[error] cannot read input script " + folder + ": a folder, not a file"},
         {}},
        {"an input script line too long",
         "",
         "--input-script " + (dir / "long-line.txt").string(),
         1,
         {"line 1: longer than 4096 bytes"},
         {}},
        {"an input script line without a time",
         "",
         "--input-script " + (dir / "bad-time.txt").string(),
         1,
         {"line 2: expected a time in seconds"},
         {}},
        {"a folder as settings file",
         "TAMBERLIT_SETTINGS_FILE=" + folder,
         "--frames 5",
         0,
         {"[error] settings file " + folder + ": a folder, not a file; built-in defaults apply"},
         {}},
        {"no settings file named",
         "TAMBERLIT_SETTINGS_FILE=",
         "--frames 5",
         0,
         {"[warning] no settings file named; built-in defaults apply"},
         {}},
        {"a log level that is none",
         "TAMBERLIT_LOG_LEVEL=verbose",
         "--input-script /dev/zero",
         1,
         {"[warning] TAMBERLIT_LOG_LEVEL: no log level verbose", "[error] cannot read input script /dev/zero"},
         {}},
        {"a content address with a line break",
         "TAMBERLIT_CONTENTBASEURL=\"$(printf 'http://127.0.0.1:9/\\r\\n[error] forged')\"",
         "--frames 240",
         0,
         {"http://127.0.0.1:9/\\r\\n[error] forged"},
         {"\n[error] forged", "\r"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Removed before each row, so nothing one run saved can change the next.
        const fs::path data = dir / "data";
        fs::remove_all(data);
        // The time limit only turns a hang into a failure (status 124) instead of a stuck suite.
        const std::string cmd = "env " + r.environment + " timeout 120 " + TAMBERLIT_EXE + " --headless --data-dir " +
                                data.string() + " --resources " + TAMBERLIT_BINARY_DIR "/resources " + r.arguments +
                                " 2>&1";
        const auto [status, out] = apptest::runCommand(cmd);
        // A process killed by a signal has no exit status, so this has to hold before WEXITSTATUS
        // is read. Failure messages are cut to 2000 characters to stay readable.
        ASSERT_TRUE(WIFEXITED(status)) << out.substr(0, 2000);
        EXPECT_EQ(WEXITSTATUS(status), r.exitCode) << out.substr(0, 2000);
        for (const auto& text : r.shown) EXPECT_NE(out.find(text), std::string::npos) << text << " in:\n" << out;
        for (const auto& text : r.notShown) EXPECT_EQ(out.find(text), std::string::npos) << text << " in:\n" << out;
    }
}

// --remote-songs sets a setting; setting one before the resource root was known read the
// settings file of the default root instead of the one --resources names.
TEST_F(UntrustedInputs, TheSettingsComeFromTheResourceRootGivenAlsoWithRemoteSongs) {
    const fs::path root = dir / "root";
    fs::create_directories(root);
    // The copy has the same contents as the default file, so only the path in the log can tell
    // which of the two was read.
    fs::copy_file(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "settings.json", root / "settings.json");
    // --remote-songs stands before --resources on purpose: the setting must not cause the settings
    // file to be read before the root is known.
    const std::string cmd = "timeout 120 " + std::string(TAMBERLIT_EXE) + " --headless --frames 5 --remote-songs" +
                            " --data-dir " + (dir / "data").string() + " --resources " + root.string() + " 2>&1";
    const auto [status, out] = apptest::runCommand(cmd);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("settings read from " + (root / "settings.json").string()), std::string::npos) << out;
}

} // namespace
