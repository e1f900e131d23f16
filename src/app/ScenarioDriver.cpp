/*
 * Plays a script against the live scene, one step after another, by feeding touches and keys to
 * the input and checking objects by path. attach() loads the script and hooks up quitting and
 * screenshots; from then on update() hands the current step to run() each frame until it reports
 * an end. Handlers keep no loop of their own: they tell frames apart by stepFrame_ and elapsed
 * time by stepStart_, which update() sets when a step begins. The first failure sets exitCode_,
 * which stops further steps and is what exitCode() passes on.
 */
#include "app/ScenarioDriver.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/Settings.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/RectTransform.hpp"

namespace app {

namespace {

using Kind = ScenarioStep::Kind;

// Steps end on game time; this much short of the mark still counts (the clock sums float steps).
constexpr double TIME_SLACK_SECONDS = 1e-6;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string pointText(engine::Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", static_cast<double>(p.x), static_cast<double>(p.y));
    return buf;
}

// Names of an object's live children, for a message about a path that goes no further.
std::string childNames(const engine::Object& o) {
    constexpr std::size_t MAX_NAMES = 12;
    std::string out;
    std::size_t n = 0;
    for (const auto& c : o.children()) {
        if (c->isDestroyed()) continue;
        // Twelve names are listed; a thirteenth live child turns into the dots.
        if (n++ == MAX_NAMES) {
            out += ", ...";
            break;
        }
        out += (out.empty() ? "" : ", ") + c->name;
    }
    return out.empty() ? "no children" : "children " + out;
}

// The outermost switched-off object on the way up from `o` (itself included).
const engine::Object* switchedOff(const engine::Object& o) {
    const engine::Object* found = nullptr;
    // The walk goes on to the root instead of stopping at the first hit, so the last one found is
    // the outermost.
    for (const engine::Object* p = &o; p; p = p->parent())
        if (!p->activeSelf()) found = p;
    return found;
}

std::string inactiveText(const engine::Object& o) {
    const engine::Object* off = switchedOff(o);
    // The parent is named only when it is the cause: a button inside a switched-off Pause gives
    // "it is inactive (Pause is switched off)".
    return off == &o || !off ? "it is inactive" : "it is inactive (" + off->name + " is switched off)";
}

} // namespace

// Returns null only when no script was asked for. A script that cannot be read or parsed still
// yields a driver, so that exitCode() can report it.
ScenarioDriver* ScenarioDriver::attach(engine::Engine& engine, const std::string& file) {
    if (file.empty()) return nullptr;
    auto& driver = engine.scene().createObject("ScenarioDriver").add<ScenarioDriver>();
    // Set before the file is read, since reject() calls it. The lambdas hold the engine by
    // reference, so it must outlive their use.
    driver.quit = [&engine] { engine.requestQuit(); };
    const bool headless = engine.backend().isHeadless();
    if (!headless)
        driver.screenshot = [&engine](const std::string& path) { return engine.backend().saveScreenshot(path); };
    // With a frame count of zero or more in the config, or with a window, the end of the script
    // does not end the run.
    driver.quitAtEnd = headless && engine.config().frames < 0;
    // A script is outside input like an input script, and capped alike (a device or a folder is
    // refused before it is read).
    std::string why;
    const auto text = engine::Files::readTextAtMost(
        file, engine::Settings::instance().byteCap(engine::Settings::INPUT_SCRIPT_MAX_BYTES), &why);
    if (!text) {
        driver.reject("cannot read script " + file + (why.empty() ? "" : ": " + why));
        return &driver;
    }
    std::string error;
    auto steps = ScenarioScript::parse(*text, &error);
    if (!steps) {
        driver.reject("script " + file + ", " + error);
        return &driver;
    }
    driver.steps = std::move(*steps);
    engine::Log::info("script " + file + ": " + std::to_string(driver.steps.size()) + " steps");
    return &driver;
}

// The driver's own failure outranks the status passed in, and a run that stopped before the script
// was through counts as a failed step. The index can equal the step count here when an empty
// script never got an update.
int ScenarioDriver::exitCode(const ScenarioDriver* driver, int status) {
    if (!driver) return status;
    if (driver->exitCode_ != 0) return driver->exitCode_;
    if (!driver->finished_) {
        const std::string where = driver->index_ < driver->steps.size()
                                      ? "line " + std::to_string(driver->steps[driver->index_].line) + " (" +
                                            driver->steps[driver->index_].source + ")"
                                      : "its end";
        engine::Log::error("script: the run ended at " + where + ", before the script did");
        return EXIT_STEP_FAILED;
    }
    return status;
}

void ScenarioDriver::reject(const std::string& why) {
    engine::Log::error(why);
    exitCode_ = EXIT_BAD_SCRIPT;
    if (quit) quit();
}

void ScenarioDriver::update() {
    if (finished_ || exitCode_ != 0) return;
    // Steps that finish at once, such as checks, run one after another within a single frame. A
    // step that sent a release ends the frame, so the next step's input cannot fall into the same
    // one.
    while (index_ < steps.size()) {
        const ScenarioStep& step = steps[index_];
        // Frame zero marks a fresh step; its start time must be set before run(), which measures
        // from it.
        if (stepFrame_ == 0) {
            stepStart_ = time().time;
            engine::Log::info("script line " + std::to_string(step.line) + ": " + step.source);
        }
        const Progress p = run(step);
        // Quit returns Done but has set finished_; without that test the loop would go on to the
        // next step.
        if (p == Progress::Failed || finished_) return;
        if (p == Progress::Running) {
            ++stepFrame_;
            return;
        }
        ++index_;
        stepFrame_ = 0;
        releaseNext_ = false;
        if (p == Progress::DoneEndFrame) {
            // When the last step ends the frame there is nothing left to hold back, so the script
            // finishes now and not a frame later.
            if (index_ < steps.size()) return;
            break;
        }
    }
    finished_ = true;
    engine::Log::info("script done");
    if (quitAtEnd && quit) quit();
}

ScenarioDriver::Progress ScenarioDriver::run(const ScenarioStep& step) {
    switch (step.kind) {
    case Kind::Wait:
        // The slack lets a wait of 0.5 s end at a summed 0.4999995 instead of taking one more
        // frame.
        return time().time - stepStart_ + TIME_SLACK_SECONDS >= step.seconds ? Progress::Done : Progress::Running;
    case Kind::Tap:
        return tap(step);
    case Kind::Drag:
        return drag(step);
    case Kind::Key:
        return key(step);
    case Kind::Expect:
        return expectText(step);
    case Kind::ExpectActive:
        return expectActive(step, true);
    case Kind::ExpectInactive:
        return expectActive(step, false);
    case Kind::WaitFor:
        return waitFor(step);
    case Kind::Screenshot:
        return takeScreenshot(step);
    case Kind::Quit:
        finished_ = true;
        engine::Log::info("script: quit");
        if (quit) quit();
        return Progress::Done;
    }
    return Progress::Done;
}

ScenarioDriver::Progress ScenarioDriver::fail(const ScenarioStep& step, const std::string& found) {
    engine::Log::error("script line " + std::to_string(step.line) + " failed (" + step.source + "): " + found);
    exitCode_ = EXIT_STEP_FAILED;
    if (quit) quit();
    return Progress::Failed;
}

// Walks down from the root, whose own name is not part of the path, one name between slashes at a
// time. Switched-off objects are found too, which the checks for inactive objects depend on. On
// failure `why` names the part that was missing and what was there instead.
engine::Object* ScenarioDriver::resolve(const std::string& path, std::string* why) const {
    engine::Object* cur = &scene().root();
    std::string reached;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find('/', begin);
        const std::string part = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        engine::Object* next = nullptr;
        // Among siblings of the same name the first live one is taken, and the search does not
        // come back to try the others if the rest of the path fails below it.
        for (const auto& c : cur->children())
            if (c->name == part && !c->isDestroyed()) {
                next = c.get();
                break;
            }
        if (!next) {
            if (why)
                *why = "no object " + quoted(part) + (reached.empty() ? " at the top of the scene" : " in " + reached) +
                       " (which has " + childNames(*cur) + ")";
            return nullptr;
        }
        cur = next;
        reached += (reached.empty() ? "" : "/") + part;
        if (end == std::string::npos) return cur;
        begin = end + 1;
    }
}

bool ScenarioDriver::screenPoint(const engine::Object& object, engine::Vec2& at, std::string* why) const {
    const auto placement = engine::RectTransform::placementOf(object);
    if (placement.onCanvas) {
        // Canvas objects are aimed at by the centre of their rectangle, world objects by their
        // position.
        at = placement.toPixels.apply(placement.rect.center());
    } else {
        // A world object: through the camera drawn last among those that draw its layer.
        const auto* drawn = object.findInChildren<engine::Renderable>();
        // Clamped because the layer is used as a shift on the camera mask. An object with nothing
        // to draw is treated as being on layer 0.
        const int layer = drawn ? std::clamp(drawn->layer, 0, 31) : 0;
        const engine::Camera* best = nullptr;
        for (const engine::Camera* cam : engine::Camera::all(scene())) {
            if (!cam->enabled || !cam->object().activeInHierarchy() || ((cam->cullingMask >> layer) & 1u) == 0)
                continue;
            // At equal depth the later camera in the list wins.
            if (!best || cam->depth >= best->depth) best = cam;
        }
        if (!best) {
            if (why) *why = "it is not on a canvas and no camera draws its layer " + std::to_string(layer);
            return false;
        }
        const engine::Vec3 p = best->worldToScreenPoint(object.transform.position());
        at = {p.x, p.y};
    }
    const float w = engine::Camera::screenWidth(), h = engine::Camera::screenHeight();
    // The far edges are outside: on a screen 720 wide, x = 719 passes and x = 720 does not.
    if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h) {
        if (why) *why = "it is off the screen, at " + pointText(at);
        return false;
    }
    return true;
}

ScenarioDriver::Progress ScenarioDriver::tap(const ScenarioStep& step) {
    engine::Input& input = scene().input();
    // The second frame lifts the finger where it went down, without looking up the target again,
    // so the tap completes even if the press moved or removed the object.
    if (stepFrame_ > 0) {
        input.touchUp(FINGER, touchAt_);
        return Progress::DoneEndFrame;
    }
    std::string why;
    const engine::Object* target = resolve(step.path, &why);
    if (!target) return fail(step, why);
    if (!target->activeInHierarchy()) return fail(step, inactiveText(*target));
    if (!screenPoint(*target, touchAt_, &why)) return fail(step, why);
    input.touchDown(FINGER, touchAt_);
    return Progress::Running;
}

// Takes at least three frames: down, one or more moves, up. Going from x = 100 to 300 in 1 s, the
// finger is at 150 after 0.25 s. A duration of zero makes the first move jump to the end.
ScenarioDriver::Progress ScenarioDriver::drag(const ScenarioStep& step) {
    engine::Input& input = scene().input();
    if (stepFrame_ == 0) {
        input.touchDown(FINGER, step.from);
        return Progress::Running;
    }
    if (releaseNext_) {
        input.touchUp(FINGER, step.to);
        return Progress::DoneEndFrame;
    }
    const double elapsed = time().time - stepStart_;
    const float f =
        step.seconds > 0 ? static_cast<float>(std::min(1.0, (elapsed + TIME_SLACK_SECONDS) / step.seconds)) : 1.0f;
    input.touchMove(FINGER, {engine::lerp(step.from.x, step.to.x, f), engine::lerp(step.from.y, step.to.y, f)});
    // The release waits for the next frame, so the move to the end point and the lift are not sent
    // in the same frame.
    releaseNext_ = f >= 1.0f;
    return Progress::Running;
}

ScenarioDriver::Progress ScenarioDriver::key(const ScenarioStep& step) {
    // Pressed on the first frame and let go on the second, so the key is held across a frame
    // boundary.
    scene().input().setKey(step.key, stepFrame_ == 0);
    return stepFrame_ == 0 ? Progress::Running : Progress::DoneEndFrame;
}

// The text must match exactly, and only the first text found under the target is compared.
ScenarioDriver::Progress ScenarioDriver::expectText(const ScenarioStep& step) {
    std::string why;
    const engine::Object* target = resolve(step.path, &why);
    if (!target) return fail(step, why);
    const auto* text = target->findInChildren<engine::Text>();
    if (!text) return fail(step, "it has no text, nor do its children (" + childNames(*target) + ")");
    if (text->text != step.text) return fail(step, "it reads " + quoted(text->text) + ", not " + quoted(step.text));
    return Progress::Done;
}

ScenarioDriver::Progress ScenarioDriver::expectActive(const ScenarioStep& step, bool wanted) {
    std::string why;
    const engine::Object* target = resolve(step.path, &why);
    // A missing object fails even when inactive is wanted, so a mistyped path cannot pass as a
    // hidden object.
    if (!target) return fail(step, why);
    if (target->activeInHierarchy() == wanted) return Progress::Done;
    return fail(step, wanted ? inactiveText(*target) : "it is active");
}

ScenarioDriver::Progress ScenarioDriver::waitFor(const ScenarioStep& step) {
    std::string why;
    // Looked up anew each frame, since the object may not exist yet; a missing one is an error
    // only once the time is up. The check comes before the time limit, so an object that appears
    // on the last frame still counts.
    const engine::Object* target = resolve(step.path, &why);
    if (target && target->activeInHierarchy()) return Progress::Done;
    if (time().time - stepStart_ + TIME_SLACK_SECONDS < step.seconds) return Progress::Running;
    // A stream prints 2.5 as "2.5", where std::to_string would give "2.500000".
    std::ostringstream waited;
    waited << step.seconds;
    return fail(step, "after " + waited.str() + " s, " + (target ? inactiveText(*target) : why));
}

ScenarioDriver::Progress ScenarioDriver::takeScreenshot(const ScenarioStep& step) {
    // Counts as done rather than failed, so the same script can run with and without a window.
    if (!screenshot) {
        engine::Log::info("script line " + std::to_string(step.line) + ": headless, nothing is drawn; no screenshot " +
                          step.path);
        return Progress::Done;
    }
    // The frame that shows the state reached is drawn at the end of this one; it is saved next frame.
    if (stepFrame_ == 0) return Progress::Running;
    if (!screenshot(step.path)) return fail(step, "the screenshot could not be saved");
    engine::Log::info("screenshot saved to " + step.path);
    return Progress::Done;
}

} // namespace app
