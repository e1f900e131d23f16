#pragma once
// A scenario script (`tamberlit --script FILE`, docs/scenario-scripts.md): one step per line,
// in the order they run. Parsing only; ScenarioDriver plays the steps.
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.hpp"
#include "engine/Math.hpp"

namespace app {

struct ScenarioStep {
    enum class Kind { Wait, Tap, Drag, Key, Expect, ExpectActive, ExpectInactive, WaitFor, Screenshot, Quit };

    Kind kind = Kind::Wait;
    int line = 0;       // 1-based line of the script
    std::string source; // the line as written, without its comment
    std::string path;   // object path (tap, expect, expect-active/-inactive, waitfor) or file (screenshot)
    std::string text;   // expect: the text wanted
    double seconds = 0; // wait, drag: duration; waitfor: timeout (game seconds)
    engine::Vec2 from;  // drag: screen pixels, origin bottom-left
    engine::Vec2 to;
    engine::Key key = engine::Key::Enter;
};

class ScenarioScript {
public:
    static constexpr double WAITFOR_DEFAULT_SECONDS = 10.0;
    // The command line's help for --script.
    static constexpr const char* HELP =
        "Run a scenario: one step per line, in the window or headless: wait SECONDS, tap PATH, "
        "drag X0 Y0 X1 Y1 SECONDS, key NAME, expect PATH TEXT, expect-active PATH, expect-inactive PATH, "
        "waitfor PATH [SECONDS], screenshot FILE, quit (docs/scenario-scripts.md). Headless, the game ends "
        "with the script unless --frames is given. Exit code 4: a step failed or the run ended first; "
        "5: the script cannot be read";

    // The steps of a script; nullopt with *error ("line N: ...") at the first line it cannot read.
    static std::optional<std::vector<ScenarioStep>> parse(const std::string& text, std::string* error = nullptr);
};

} // namespace app
