#pragma once
// The whole sessions of tests/scenarios/runs.txt as steps, and the shell helpers that play them:
// read by the scenario sessions and by the sessions killed part-way.
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "app/CommandRun.hpp"

namespace scenarioruns {

namespace fs = std::filesystem;

// One step of a run, in the order the line gives them.
struct Step {
    enum class Kind { Pref, Trailer, Script, ExpectPref } kind;
    std::string what;        // KEY:TYPE:VALUE, the trailer's event id, or the script's file
    std::string environment; // scripts: VAR=value ... in force for it
    std::string arguments;   // scripts: its command-line arguments
    int exitCode = 0;        // scripts
};

struct ScenarioRun {
    std::string name;
    std::vector<Step> steps;
};

inline void PrintTo(const ScenarioRun& r, std::ostream* os) { *os << r.name; }

inline std::vector<std::string> splitColons(const std::string& s, std::size_t parts) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (out.size() + 1 < parts) {
        const std::size_t colon = s.find(':', at);
        if (colon == std::string::npos) break;
        out.push_back(s.substr(at, colon - at));
        at = colon + 1;
    }
    out.push_back(s.substr(at));
    return out;
}

// NAME=value with an upper-case name: never one of the game's own arguments.
inline bool isEnvironment(const std::string& w) {
    const std::size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    for (std::size_t i = 0; i < eq; ++i)
        if (!(std::isupper(static_cast<unsigned char>(w[i])) || std::isdigit(static_cast<unsigned char>(w[i])) ||
              w[i] == '_'))
            return false;
    return true;
}

// A line: `<name> <token>...`, tokens in order: pref:KEY:TYPE:VALUE (store a value now),
// trailer:EVENTID (that row's trailer already fetched), VAR=value (environment of the scripts that
// follow), script:FILE (play it; the words after it up to the next token are its arguments),
// exit:N (the exit status the script before it must end with; 0 when not given), and
// expect-pref:KEY:TYPE:VALUE (the store holds it now). Scripts of one line share one data folder:
// each is a fresh start of the game, as a player's restart is.
inline std::vector<ScenarioRun> scenarioRuns() {
    std::vector<ScenarioRun> runs;
    std::ifstream in(fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / "runs.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        ScenarioRun r;
        if (!(words >> r.name) || r.name[0] == '#') continue;
        std::string environment;
        Step* script = nullptr;
        for (std::string w; words >> w;) {
            if (w.rfind("pref:", 0) == 0) {
                r.steps.push_back({Step::Kind::Pref, w.substr(5)});
            } else if (w.rfind("trailer:", 0) == 0) {
                r.steps.push_back({Step::Kind::Trailer, w.substr(8)});
            } else if (w.rfind("expect-pref:", 0) == 0) {
                r.steps.push_back({Step::Kind::ExpectPref, w.substr(12)});
            } else if (w.rfind("script:", 0) == 0) {
                r.steps.push_back({Step::Kind::Script, w.substr(7), environment});
                script = &r.steps.back();
                continue;
            } else if (w.rfind("exit:", 0) == 0 && script) {
                script->exitCode = std::stoi(w.substr(5));
            } else if (isEnvironment(w)) {
                environment += w + " ";
            } else if (script) {
                script->arguments += w + " ";
                continue;
            }
            script = nullptr;
        }
        runs.push_back(r);
    }
    return runs;
}

inline std::string capture(const std::string& cmd, int* status) {
    const apptest::CommandResult ran = apptest::runCommand(cmd);
    *status = WIFEXITED(ran.status) ? WEXITSTATUS(ran.status) : -1;
    return ran.out;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The run of `tests/scenarios/runs.txt` named `name`; an empty one when there is none.
inline ScenarioRun scenarioRun(const std::string& name) {
    for (ScenarioRun& r : scenarioRuns())
        if (r.name == name) return r;
    return {};
}

} // namespace scenarioruns
