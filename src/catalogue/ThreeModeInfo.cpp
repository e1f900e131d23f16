/*
 * Holds a song's three difficulty records and a pointer to the one being played, and turns the
 * whole into JSON and back. Choosing a mode makes playingMode share its slot's record, so changes
 * made through one show in the other. Loading breaks that sharing, because each record is read
 * into an object of its own; choosing a mode again restores it, while updateInfoCurrentMode puts
 * the playing record into the slot named by currentMode.
 */
#include "catalogue/ThreeModeInfo.hpp"

#include <utility>

#include "engine/JsonReader.hpp"
#include "engine/Log.hpp"

using nlohmann::ordered_json;

ThreeModeInfo::ThreeModeInfo()
    : normal(std::make_shared<ModeInfo>()), hard(std::make_shared<ModeInfo>()), expert(std::make_shared<ModeInfo>()) {}

ThreeModeInfo::ThreeModeInfo(LockMode normalMode, int cNormalModeUnlock, LockMode hardMode, int chardModeUnlock,
                             LockMode expertMode, int cExpertModeUnlock)
    : normal(std::make_shared<ModeInfo>(normalMode, cNormalModeUnlock)),
      hard(std::make_shared<ModeInfo>(hardMode, chardModeUnlock)),
      expert(std::make_shared<ModeInfo>(expertMode, cExpertModeUnlock)) {}

// Copies the records themselves, so changing the copy's stars or scores leaves the source alone.
ThreeModeInfo::ThreeModeInfo(const ThreeModeInfo& other) : isUnlock(other.isUnlock), currentMode(other.currentMode) {
    auto clone = [](const std::shared_ptr<ModeInfo>& m) { return m ? std::make_shared<ModeInfo>(*m) : nullptr; };
    normal = clone(other.normal);
    hard = clone(other.hard);
    expert = clone(other.expert);
    // If the source plays one of its own slots, the copy must play its matching slot. A separate
    // clone would take the new results while the copy's slot kept the old ones.
    if (other.playingMode && other.playingMode == other.normal)
        playingMode = normal;
    else if (other.playingMode && other.playingMode == other.hard)
        playingMode = hard;
    else if (other.playingMode && other.playingMode == other.expert)
        playingMode = expert;
    else
        playingMode = clone(other.playingMode);
}

ThreeModeInfo& ThreeModeInfo::operator=(const ThreeModeInfo& other) {
    // The full copy is made before this object is touched, so a failed allocation leaves the old
    // records in place.
    if (this != &other) *this = ThreeModeInfo(other);
    return *this;
}

std::string ThreeModeInfo::toJson() const {
    // A missing record is written as a default one, so the text has all four record keys even when
    // no mode is being played.
    auto record = [](const std::shared_ptr<ModeInfo>& m) { return m ? m->toJsonObject() : ModeInfo().toJsonObject(); };
    ordered_json j = ordered_json::object();
    j["normal"] = record(normal);
    j["hard"] = record(hard);
    j["expert"] = record(expert);
    j["isUnlock"] = isUnlock;
    j["playingMode"] = record(playingMode);
    j["currentMode"] = static_cast<int>(currentMode);
    return j.dump();
}

// Text that does not parse gives none, but a parsed object with missing or mistyped keys still
// loads, with defaults in their place.
std::optional<ThreeModeInfo> ThreeModeInfo::fromJson(const std::string& json) {
    if (json.empty()) return std::nullopt;
    // A stored record is a few hundred bytes; a damaged store may hold anything.
    constexpr std::size_t MAX_BYTES = 64 * 1024;
    std::string why;
    const auto parsed = engine::JsonReader::parseObject<ordered_json>(json, MAX_BYTES, &why);
    if (!parsed) {
        // Only the first 120 characters are logged, since damaged text can be long.
        engine::Log::error("mode info is not a JSON record (" + why + "): " + json.substr(0, 120));
        return std::nullopt;
    }
    const ordered_json& j = *parsed;
    ThreeModeInfo t;
    auto readRecord = [&j](const char* key, std::shared_ptr<ModeInfo>& out) {
        if (auto it = j.find(key); it != j.end() && it->is_object())
            out = std::make_shared<ModeInfo>(ModeInfo::fromJsonObject(*it));
    };
    readRecord("normal", t.normal);
    readRecord("hard", t.hard);
    readRecord("expert", t.expert);
    if (auto it = j.find("isUnlock"); it != j.end() && it->is_boolean()) t.isUnlock = it->get<bool>();
    // Becomes an object apart from the slots, even when its values equal one of them.
    readRecord("playingMode", t.playingMode);
    if (auto it = j.find("currentMode"); it != j.end() && it->is_number_integer())
        t.currentMode = static_cast<GameMode>(it->get<int>());
    return t;
}

// Leaves currentMode alone, so the next updateInfoCurrentMode puts this record into whichever slot
// currentMode already names.
void ThreeModeInfo::choosePlayingMode(std::shared_ptr<ModeInfo> mi) { playingMode = std::move(mi); }

// Both fields have to change together, here and in the two methods below; otherwise a result would
// be put into another mode's slot.
void ThreeModeInfo::playModeNormal() {
    currentMode = GameMode::NORMAL;
    playingMode = normal;
}

void ThreeModeInfo::playModeHard() {
    currentMode = GameMode::HARD;
    playingMode = hard;
}

void ThreeModeInfo::playModeExpert() {
    currentMode = GameMode::EXPERT;
    playingMode = expert;
}

void ThreeModeInfo::updateInfoCurrentMode() {
    // A slot is never left empty: the stored form always has all three.
    if (!playingMode) return;
    // After one of the playMode methods the slot already holds this very record and nothing
    // changes. The assignment matters for a record that was loaded or handed to choosePlayingMode:
    // with currentMode HARD it replaces the hard slot.
    switch (currentMode) {
    case GameMode::NORMAL:
        normal = playingMode;
        break;
    case GameMode::HARD:
        hard = playingMode;
        break;
    case GameMode::EXPERT:
        expert = playingMode;
        break;
    default:
        break; // an out-of-range stored value names no slot
    }
}
