#pragma once
// Plays a scenario script (ScenarioScript, docs/scenario-scripts.md) against the running game, the
// same in the window and headless: taps, drags and keys go into the engine's input as a person's
// would (finger 0, like the mouse), and checks read the scene's objects by their paths. A failing
// step logs one line naming its script line and what was found instead, and ends the game.
//
// The driver's object must be made before the objects it drives, so that its input reaches their
// updates in the same frame (components update in creation order); attach() does that.
#include <functional>
#include <string>
#include <vector>

#include "app/ScenarioScript.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {
class Engine;
class Object;
} // namespace engine

namespace app {

class ScenarioDriver : public engine::Component {
public:
    static constexpr int FINGER = 0;
    // Process exit codes of a scripted run.
    static constexpr int EXIT_STEP_FAILED = 4; // a step failed, or the run ended before the script did
    static constexpr int EXIT_BAD_SCRIPT = 5;  // the script cannot be read or parsed

    std::vector<ScenarioStep> steps;
    // Saves the frame drawn last as PNG; unset where nothing is drawn (headless).
    std::function<bool(const std::string&)> screenshot;
    std::function<void()> quit; // ends the game
    bool quitAtEnd = false;     // end the game when the script is done (headless without --frames)

    void update() override;

    bool finished() const { return finished_; } // every step ran (or `quit`)
    bool failed() const { return exitCode_ != 0; }

    // Adds a driver for the script in `file` on an object of its own at the scene root, wired to
    // the engine's back-end; nullptr when `file` is empty. A script that cannot be read or parsed
    // logs why and ends the game before its first frame.
    static ScenarioDriver* attach(engine::Engine& engine, const std::string& file);
    // The process's exit code: `status` when there is no driver or its script ran to the end,
    // else the driver's failure code (a run that ends mid-script fails, saying where).
    static int exitCode(const ScenarioDriver* driver, int status);

private:
    enum class Progress { Running, Done, DoneEndFrame, Failed };

    Progress run(const ScenarioStep& step);
    Progress tap(const ScenarioStep& step);
    Progress drag(const ScenarioStep& step);
    Progress key(const ScenarioStep& step);
    Progress expectText(const ScenarioStep& step);
    Progress expectActive(const ScenarioStep& step, bool wanted);
    Progress waitFor(const ScenarioStep& step);
    Progress takeScreenshot(const ScenarioStep& step);
    Progress fail(const ScenarioStep& step, const std::string& found);
    void reject(const std::string& why);

    // The object at `path`, or nullptr with *why saying how far the path got.
    engine::Object* resolve(const std::string& path, std::string* why) const;
    // Where a tap on `object` lands, screen pixels; false with *why when it cannot be placed.
    bool screenPoint(const engine::Object& object, engine::Vec2& at, std::string* why) const;

    std::size_t index_ = 0;
    int stepFrame_ = 0;        // frames the current step has run, 0 in its first
    double stepStart_ = 0;     // scene time its first frame began at, seconds
    engine::Vec2 touchAt_;     // tap: where the finger went down
    bool releaseNext_ = false; // drag: the finger reached its end and lifts in the next frame
    bool finished_ = false;
    int exitCode_ = 0;
};

} // namespace app
