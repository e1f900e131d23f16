// Whole sessions (rewards, unlocks, results: lines of tests/scenarios/runs.txt) played by the real
// binary and killed with SIGKILL at 30 moments. After each kill the store holds every value the
// game logged as saved, each commit whole or not at all, and SQLite finds the file intact. The
// moments come from a fixed seed, so a failing one replays.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ScenarioRuns.hpp"
#include "engine/PreferenceStore.hpp"

namespace {

namespace fs = std::filesystem;
using namespace scenarioruns;

constexpr unsigned SEED = 20240611;
constexpr int KILLS = 30;
constexpr int MOST_EXTRA_MICROS = 5000; // a kill lands up to this long after its log line
const char* const SESSIONS[] = {"currency-videos", "unlock-modes-with-currency", "complete-retry-home"};

// What `prefs dump` prints: key -> "TYPE VALUE".
using Stored = std::map<std::string, std::string>;

// One line of the store's debug log about a commit.
struct Saved {
    long commit = 0;
    std::string key;                  // empty: every key
    std::optional<std::string> value; // "TYPE VALUE"; none: deleted
    bool operator==(const Saved&) const = default;
};

void PrintTo(const Saved& s, std::ostream* os) {
    *os << "commit " << s.commit << " " << s.key << " " << s.value.value_or("(deleted)");
}

std::vector<Saved> savedLines(const std::string& log) {
    std::vector<Saved> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const char* verb : {"preference store: saved (commit ", "preference store: deleted (commit "}) {
            const auto at = line.find(verb);
            if (at == std::string::npos) continue;
            Saved s;
            const std::size_t num = at + std::strlen(verb);
            const std::size_t close = line.find(") ", num);
            s.commit = std::stol(line.substr(num, close - num));
            const std::string rest = line.substr(close + 2);
            const std::size_t space = rest.find(' ');
            s.key = rest.substr(0, space);
            if (std::string(verb).find("saved") != std::string::npos) s.value = rest.substr(space + 1);
            out.push_back(s);
        }
        const std::string everyKey = "preference store: deleted every key (commit ";
        const auto every = line.find(everyKey);
        // The commit's number follows the words (stol stops at its closing parenthesis).
        if (every != std::string::npos)
            out.push_back({std::stol(line.substr(every + everyKey.size())), "", std::nullopt});
    }
    return out;
}

Stored applied(Stored store, const std::vector<Saved>& lines) {
    for (const Saved& s : lines) {
        if (s.key.empty())
            store.clear();
        else if (s.value)
            store[s.key] = *s.value;
        else
            store.erase(s.key);
    }
    return store;
}

struct Played {
    std::string log;
    int lines = 0;       // of output
    bool killed = false; // by our signal, before it ended by itself
};

// Plays a scenario script headless; with `killAfterLine` >= 0, kills it `extraMicros` after it
// printed that many lines.
Played play(const Step& script, const fs::path& data, int killAfterLine = -1, int extraMicros = 0) {
    const std::string cmd =
        "exec env ALSOFT_DRIVERS=null TAMBERLIT_LOG_LEVEL=debug " + script.environment + TAMBERLIT_EXE +
        " --headless --data-dir " + data.string() + " --resources " TAMBERLIT_BINARY_DIR "/resources --script " +
        (fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / script.what).string() + " " + script.arguments;
    int out[2];
    Played p;
    if (::pipe(out) != 0) return p;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    bool sent = false;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        p.log.append(buf, static_cast<std::size_t>(n));
        for (ssize_t i = 0; i < n; ++i) p.lines += buf[i] == '\n';
        if (!sent && killAfterLine >= 0 && p.lines >= killAfterLine) {
            std::this_thread::sleep_for(std::chrono::microseconds(extraMicros));
            ::kill(pid, SIGKILL);
            sent = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    p.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return p;
}

Stored dumped(const fs::path& data) {
    Stored out;
    if (!fs::exists(data / engine::PreferenceStore::FILE_NAME)) return out;
    int status = -1;
    std::istringstream lines(capture(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + data.string(), &status));
    EXPECT_EQ(status, 0) << "the store must read back whole";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        out[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

// SQLite's integrity check, on the file opened as the next start opens it: a write cut short
// before the file went to WAL leaves a journal that only a writer rolls back.
std::string integrity(const fs::path& data) {
    const std::string file = (data / engine::PreferenceStore::FILE_NAME).string();
    if (!fs::exists(file)) return "ok";
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    if (verdict.empty()) verdict = std::string("cannot check: ") + sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return verdict;
}

class KilledSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
        data_ = fs::temp_directory_path() / ("tamberlit-killed-" + std::to_string(::getpid()));
    }
    void TearDown() override { fs::remove_all(data_); }

    void freshFolder() {
        fs::remove_all(data_);
        fs::create_directories(data_);
    }
    // A step of a session other than a script: a value stored or a trailer put in place.
    void prepareStep(const Step& step) {
        int status = -1;
        if (step.kind == Step::Kind::Pref) {
            const auto f = splitColons(step.what, 3);
            capture(std::string(TAMBERLIT_EXE) + " prefs set --data-dir " + data_.string() + " " + f[0] + " " + f[1] +
                        " " + quoted(f[2]),
                    &status);
            ASSERT_EQ(status, 0) << step.what;
        } else if (step.kind == Step::Kind::Trailer) {
            fs::copy_file(fs::path(TAMBERLIT_BINARY_DIR) / "content" / "asset_bundle" / "korvane" / "trailer" /
                              "lumarine_trailer.mp3",
                          data_ / (step.what + "_trailer.mp3"));
        }
    }
    // Runs a session's steps from a fresh folder up to (not into) script number `stopAt`.
    void prepare(const ScenarioRun& run, std::size_t stopAt) {
        freshFolder();
        std::size_t scripts = 0;
        for (const Step& step : run.steps) {
            if (step.kind != Step::Kind::Script) {
                prepareStep(step);
            } else if (scripts++ == stopAt) {
                return;
            } else {
                ASSERT_FALSE(play(step, data_).killed);
            }
        }
    }

    fs::path data_;
};

TEST_F(KilledSession, EveryValueLoggedAsSavedSurvivesAKillAtAnyMoment) {
    struct Reference {
        ScenarioRun run;
        std::vector<Step> scripts;
        std::vector<std::vector<Saved>> saved; // per script, as an undisturbed run logs them
        std::vector<int> lines;                // per script
    };
    std::vector<Reference> references;
    for (const char* name : SESSIONS) {
        SCOPED_TRACE(name);
        Reference ref{scenarioRun(name), {}, {}, {}};
        std::size_t saves = 0;
        ASSERT_FALSE(ref.run.steps.empty()) << "no such line in runs.txt";
        freshFolder();
        for (const Step& s : ref.run.steps) {
            if (s.kind != Step::Kind::Script) {
                prepareStep(s);
                continue;
            }
            ref.scripts.push_back(s);
            const Played p = play(s, data_);
            ref.saved.push_back(savedLines(p.log));
            ref.lines.push_back(p.lines);
            saves += ref.saved.back().size();
        }
        ASSERT_GT(saves, 0u) << "a session that saves nothing tests nothing here";
        references.push_back(std::move(ref));
    }

    std::mt19937 rng(SEED);
    int killedMidRun = 0;
    for (int k = 0; k < KILLS; ++k) {
        const Reference& ref = references[static_cast<std::size_t>(k) % references.size()];
        const std::size_t script = std::uniform_int_distribution<std::size_t>(0, ref.scripts.size() - 1)(rng);
        const int afterLine = std::uniform_int_distribution<int>(0, ref.lines[script] - 1)(rng);
        const int extra = std::uniform_int_distribution<int>(0, MOST_EXTRA_MICROS)(rng);
        SCOPED_TRACE("kill " + std::to_string(k) + ": " + ref.run.name + ", script " + std::to_string(script) +
                     ", line " + std::to_string(afterLine) + " + " + std::to_string(extra) + " us");

        prepare(ref.run, script);
        const Stored before = dumped(data_);
        const Played p = play(ref.scripts[script], data_, afterLine, extra);
        killedMidRun += p.killed;

        // What the killed game logged is the start of what an undisturbed run logs.
        const std::vector<Saved> logged = savedLines(p.log);
        const std::vector<Saved>& whole = ref.saved[script];
        ASSERT_LE(logged.size(), whole.size());
        for (std::size_t i = 0; i < logged.size(); ++i) ASSERT_EQ(logged[i], whole[i]) << i;

        // Commits up to the last one logged are there whole; the next may have made it or not.
        const long last = logged.empty() ? 0 : logged.back().commit;
        std::vector<Saved> upToLast, upToNext;
        for (const Saved& s : whole) {
            if (s.commit <= last) upToLast.push_back(s);
            if (s.commit <= last + 1) upToNext.push_back(s);
        }
        EXPECT_EQ(integrity(data_), "ok");
        const Stored after = dumped(data_);
        const Stored withLast = applied(before, upToLast);
        const Stored withNext = applied(before, upToNext);
        EXPECT_TRUE(after == withLast || after == withNext)
            << "after commit " << last << ": " << ::testing::PrintToString(after) << "\nexpected "
            << ::testing::PrintToString(withLast) << "\nor " << ::testing::PrintToString(withNext);
    }
    std::printf("[ killed   ] %d of %d kills landed before the game ended by itself\n", killedMidRun, KILLS);
}

} // namespace
