#pragma once
// Where the dancers' skeleton files live and how they are loaded. Characters are data, kept in
// assets/characters/ and copied by the build into the resource root's characters/ folder.
#include <memory>
#include <string>

#include "catalogue/CatalogueTypes.hpp"

namespace engine {
class SkeletonData;
}

namespace art {

// "Garrow", "Pellam", ... as the files are named.
const char* characterName(Character_Type type);
constexpr const char* HOST_NAME = "Host";

// Path of a character's skeleton file, e.g. <resources>/characters/Garrow.skeleton.json.
std::string characterFile(const std::string& name);

// The character's skeleton, read once per process and shared by every screen that shows it;
// nullptr (and one log line) when its file is missing or malformed.
std::shared_ptr<const engine::SkeletonData> loadCharacter(const std::string& name);

// Reads every dancer's skeleton on worker threads, side by side, from its start, so that the song
// list and the play screen find them read. loadCharacter works without it and waits for a skeleton
// still being read. Once gone, the workers stop (each finishing the file it is on): it must go
// before the process exits, where a worker still reading would use libraries already torn down.
// Made and started on the main thread, after the resource root is set; a second start, or a
// second one started, starts nothing more.
class CharacterPrefetch {
public:
    // Started at once when `startNow`, else at start().
    explicit CharacterPrefetch(bool startNow = true);
    void start();
    ~CharacterPrefetch();
    CharacterPrefetch(const CharacterPrefetch&) = delete;
    CharacterPrefetch& operator=(const CharacterPrefetch&) = delete;
};

} // namespace art
