#pragma once
// The three difficulty modes of one song plus the mode being played: the only part of a song
// record that is stored (as JSON under "PREF_MODE_INFO" + event id).
#include <memory>
#include <optional>
#include <string>

#include "catalogue/CatalogueTypes.hpp"
#include "catalogue/ModeInfo.hpp"

// The four mode records are shared_ptr because `playingMode` is meant to *be* one of the slots
// once the menu chooses a mode: results written into it land in the slot itself. Copying a
// ThreeModeInfo copies the records and keeps that aliasing within the copy, so two songs never
// share a slot by accident.
struct ThreeModeInfo {
    std::shared_ptr<ModeInfo> normal;
    std::shared_ptr<ModeInfo> hard;
    std::shared_ptr<ModeInfo> expert;
    bool isUnlock = false;                 // the song as a whole was unlocked by the player
    std::shared_ptr<ModeInfo> playingMode; // absent until a mode is chosen
    GameMode currentMode = GameMode::NORMAL;

    ThreeModeInfo();
    ThreeModeInfo(LockMode normalMode, int cNormalModeUnlock, LockMode hardMode, int chardModeUnlock,
                  LockMode expertMode, int cExpertModeUnlock);
    ThreeModeInfo(const ThreeModeInfo& other);
    ThreeModeInfo& operator=(const ThreeModeInfo& other);
    ThreeModeInfo(ThreeModeInfo&&) noexcept = default;
    ThreeModeInfo& operator=(ThreeModeInfo&&) noexcept = default;

    // Compact JSON, keys in field order; an absent playing mode is written as a record of zeros.
    std::string toJson() const;
    // None for an empty text, and (with one log line) for a text that is not a JSON object.
    // Every record read is an object of its own; keys missing from the text keep the defaults.
    [[nodiscard]] static std::optional<ThreeModeInfo> fromJson(const std::string& json);

    void choosePlayingMode(std::shared_ptr<ModeInfo> mi);
    void playModeNormal();
    void playModeHard();
    void playModeExpert();
    // Makes the slot named by currentMode the playing record (a no-op when it already is; the
    // repair after reading from JSON). Nothing changes while no mode has been chosen.
    void updateInfoCurrentMode();
};
