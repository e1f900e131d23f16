// The dancing characters: which skeletons stand on the stage for a song, which pose each note
// strikes, and the return to the idle dance once the poses stop.
#include <cstring>

#include "catalogue/SongDataModel.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "gameplay/InGameController.hpp"

namespace {
// Looks only at track 0, where the poses and idles here are set. An empty track counts as not
// playing the name.
bool plays(engine::SkeletonAnimation* character, const char* name) {
    const engine::TrackEntry* e = character->current(0);
    return e && e->animationName == name;
}
} // namespace

engine::SkeletonAnimation* InGameController::getCharacterBaseEnum(Character_Type character_Type) const {
    const auto idx = static_cast<std::size_t>(character_Type);
    // An out-of-range type gives null, a negative one too, since the cast makes it huge. Callers
    // must test the result.
    return idx < listCharacters.size() ? listCharacters[idx] : nullptr;
}

void InGameController::initCharacter(const SongDataModel& s) {
    leftChar = getCharacterBaseEnum(s.characterLeft);
    rightChar = getCharacterBaseEnum(s.characterRight);
    if (s.isTutorial()) {
        // The host takes the left character's place, so the left-hand calls below act on it. It is
        // neither activated nor moved here, unlike the characters of a normal song.
        leftChar = hostChar;
        if (shadowLeft) shadowLeft->setActive(false);
        isTutorial = true;
    } else {
        if (leftChar) {
            leftChar->object().setActive(true);
            leftChar->transform().localPosition = leftPost;
        }
        isTutorial = false;
    }
    if (rightChar) {
        rightChar->object().setActive(true);
        rightChar->transform().localPosition = rightPost;
    }
}

void InGameController::animateUserCharacter(int direction) {
    // The direction indexes the name table unchecked, here and in the calls below, so it must be a
    // valid index.
    animateCharacter(rightChar, animationNames1[static_cast<std::size_t>(direction)], "right", false, 1.0f);
}

void InGameController::animateNPCCharacter(int direction) {
    if (isTutorial) {
        // The host has its own table of pose names, and its return leads to HOST_IDLE instead of
        // IDLE.
        animateHostCharacter(direction);
        return;
    }
    animateCharacter(leftChar, animationNames1[static_cast<std::size_t>(direction)], "left", false, 1.0f);
}

void InGameController::animateNPCCharacter2(int direction) {
    animateCharacter(leftChar, animationNames2[static_cast<std::size_t>(direction)], "left", false, 1.0f);
}

void InGameController::animateLoopUserCharacter(int direction) {
    // Each call renews the wait, so the loop runs on while calls come less than 0.5 s apart and
    // goes idle 0.5 s after the last. The tag differs from "right", so a tap's pending return is
    // not cancelled; it does nothing if its pose is no longer playing.
    animateCharacter(rightChar, animationNames1Loop[static_cast<std::size_t>(direction)], "rightloop", true, 0.5f);
}

void InGameController::animateLoopNPCCharacter(int direction) {
    animateCharacter(leftChar, animationNames1Loop[static_cast<std::size_t>(direction)], "leftloop", true, 0.3f);
}

void InGameController::animateLoopNPCCharacter2(int direction) {
    animateCharacter(leftChar, animationNames2Loop[static_cast<std::size_t>(direction)], "leftloop", true, 0.3f);
}

void InGameController::animateHostCharacter(int direction) {
    if (!leftChar) return;
    const char* name = animationNamesHostChar[static_cast<std::size_t>(direction)];
    cancelTag(ownTag());
    if (!plays(leftChar, name)) leftChar->setAnimation(0, name, false);
    startRoutine(setIdleHostCharacter(name), ownTag());
}

void InGameController::animateCharacter(engine::SkeletonAnimation* character, const char* animationName,
                                        const char* tag, bool isLoop) {
    animateCharacter(character, animationName, tag, isLoop, 1.0f);
}

void InGameController::animateCharacter(engine::SkeletonAnimation* character, const char* animationName,
                                        const char* tag, bool isLoop, float waitingTimeReturnIdle) {
    if (!character) return;
    const std::string tagName(tag);
    // Drops the earlier return under this tag. With a 1 s wait and the same pose struck at 0 s and
    // 0.8 s, the first return would cut it at 1.0 s; now it ends at 1.8 s.
    cancelTag(tagName);
    // A pose already playing is not set again, so a held loop does not jump back to its start.
    if (!plays(character, animationName)) character->setAnimation(0, animationName, isLoop);
    startRoutine(setIdleCharacter(character, animationName, waitingTimeReturnIdle), tagName);
}

// The name is kept as a bare pointer across the wait, so it must outlive it. The check afterwards
// leaves alone a pose that another tag has started meanwhile.
engine::Routine InGameController::setIdleCharacter(engine::SkeletonAnimation* character, const char* animationName,
                                                   float wait) {
    co_await engine::seconds(wait);
    if (plays(character, animationName)) character->setAnimation(0, IDLE, true);
}

engine::Routine InGameController::setIdleHostCharacter(const char* animationName) {
    co_await engine::seconds(2.0f);
    // leftChar is read again after the wait, not captured before it, hence the null test.
    if (leftChar && plays(leftChar, animationName)) leftChar->setAnimation(0, HOST_IDLE, true);
}
