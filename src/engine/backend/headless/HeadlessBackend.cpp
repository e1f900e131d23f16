/*
 * Replays scripted input against a clock that moves only when input is polled, so timing never
 * depends on the machine's speed. init reads the script the config names, parseScript turns its
 * text into events, setScript orders them and rewinds the cursor, and pollInput hands over those
 * that have come due. A script that cannot be read or parsed makes init fail, and Engine::create
 * then returns no engine.
 */
#include "engine/backend/headless/HeadlessBackend.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/Display.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"

namespace engine {

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

bool HeadlessBackend::init(const EngineConfig& config) {
    // A frame rate of zero or less falls back to 60, which also keeps the division valid; 50 fps
    // gives steps of 0.02 s.
    step_ = 1.0f / static_cast<float>(config.fps > 0 ? config.fps : 60);
    Display::set({config.displayWidth, config.displayHeight, config.displayDpi});
    if (!config.inputScript.empty()) {
        const Settings& settings = Settings::instance();
        std::string err;
        auto text = Files::readTextAtMost(config.inputScript, settings.byteCap(Settings::INPUT_SCRIPT_MAX_BYTES), &err);
        if (!text) {
            Log::error("cannot read input script " + config.inputScript + ": " + err);
            return false;
        }
        auto events = parseScript(*text, &err, settings.byteCap(Settings::INPUT_SCRIPT_MAX_LINE_BYTES));
        // A script of nothing but comments gives no events and is still valid, so failure is told
        // by the message, not by an empty result.
        if (!err.empty()) {
            Log::error("input script " + config.inputScript + ": " + err);
            return false;
        }
        setScript(std::move(events));
    }
    return true;
}

std::unique_ptr<AudioDevice> HeadlessBackend::openAudioDevice(const Time&) {
    return std::make_unique<VirtualAudioDevice>();
}

std::string HeadlessBackend::prefPath() {
    return (std::filesystem::temp_directory_path() / "tamberlit-headless").string();
}

void HeadlessBackend::setScript(std::vector<ScriptedInput> events) {
    // pollInput stops at the first event not yet due, so an unsorted script would hold back
    // earlier events behind a later one. The sort is stable so that a down and an up with the same
    // time keep their script order.
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    script_ = std::move(events);
    // Only the cursor rewinds; the clock keeps its value, so a script set after some frames
    // delivers its already past events at the next poll.
    next_ = 0;
}

// All or nothing: the first bad line discards the events read before it. *error is written only on
// failure, so the caller should pass it in empty.
std::vector<ScriptedInput> HeadlessBackend::parseScript(const std::string& text, std::string* error,
                                                        std::size_t maxLineBytes) {
    static const std::pair<const char*, Key> keys[] = {
        {"left", Key::Left},   {"right", Key::Right}, {"up", Key::Up},    {"down", Key::Down},
        {"space", Key::Space}, {"enter", Key::Enter}, {"back", Key::Back}};
    std::vector<ScriptedInput> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Measured before the comment is cut off, so a long comment counts towards the limit too.
        if (line.size() > maxLineBytes) {
            if (error)
                *error = "line " + std::to_string(lineNo) + ": longer than " + std::to_string(maxLineBytes) + " bytes";
            return {};
        }
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue; // blank line
        std::istringstream ls(line);
        ScriptedInput e;
        std::string what;
        // An infinite time would never fall due, and a NaN would break the ordering setScript
        // sorts by. Negative times pass and are due at the first poll.
        if (!(ls >> e.time) || !std::isfinite(e.time)) {
            if (error) *error = "line " + std::to_string(lineNo) + ": expected a time in seconds";
            return {};
        }
        if (!(ls >> what)) {
            if (error) *error = "line " + std::to_string(lineNo) + ": missing action";
            return {};
        }
        if (what == "key") {
            std::string name, state;
            ls >> name >> state;
            // A missing name or state leaves its string empty, which matches nothing, so a short
            // line is refused by the same test.
            auto it = std::find_if(std::begin(keys), std::end(keys), [&](auto& k) { return name == k.first; });
            if (it == std::end(keys) || (state != "down" && state != "up")) {
                if (error) *error = "line " + std::to_string(lineNo) + ": bad key event";
                return {};
            }
            e.kind = state == "down" ? ScriptedInput::Kind::KeyDown : ScriptedInput::Kind::KeyUp;
            e.key = static_cast<int>(it->second);
        } else if (what == "wheel") {
            e.kind = ScriptedInput::Kind::Wheel;
            if (!(ls >> e.wheel.x >> e.wheel.y >> e.position.x >> e.position.y)) {
                if (error) *error = "line " + std::to_string(lineNo) + ": expected dx dy x y";
                return {};
            }
        } else {
            if (what == "down")
                e.kind = ScriptedInput::Kind::Down;
            else if (what == "move")
                e.kind = ScriptedInput::Kind::Move;
            else if (what == "up")
                e.kind = ScriptedInput::Kind::Up;
            else if (what == "cancel")
                e.kind = ScriptedInput::Kind::Cancel;
            else {
                if (error) *error = "line " + std::to_string(lineNo) + ": unknown action " + what;
                return {};
            }
            if (!(ls >> e.finger >> e.position.x >> e.position.y)) {
                if (error) *error = "line " + std::to_string(lineNo) + ": expected finger x y";
                return {};
            }
        }
        out.push_back(e);
    }
    return out;
}

void HeadlessBackend::pollInput(Input& input) {
    // The clock moves first, so the first poll already stands one step in: at 60 fps events at 0 s
    // and 0.01 s arrive in it, one at 0.02 s in the second.
    clock_ += step_;
    // Events due by the end of this frame are delivered in it.
    while (next_ < script_.size() && script_[next_].time <= clock_ + 1e-9) {
        const auto& e = script_[next_++];
        switch (e.kind) {
        case ScriptedInput::Kind::Down:
            input.touchDown(e.finger, e.position);
            break;
        case ScriptedInput::Kind::Move:
            input.touchMove(e.finger, e.position);
            break;
        case ScriptedInput::Kind::Up:
            input.touchUp(e.finger, e.position);
            break;
        case ScriptedInput::Kind::Cancel:
            // A cancel ends the touch as an up does, told apart by the last argument.
            input.touchUp(e.finger, e.position, true);
            break;
        case ScriptedInput::Kind::KeyDown:
            input.setKey(static_cast<Key>(e.key), true);
            break;
        case ScriptedInput::Kind::KeyUp:
            input.setKey(static_cast<Key>(e.key), false);
            break;
        case ScriptedInput::Kind::Wheel:
            input.addScroll(e.wheel, e.position);
            break;
        }
    }
}

} // namespace engine
