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

// Starts reading every dancer's skeleton on worker threads, side by side, so that the song list
// (whose cells show them all) finds them read at start-up. loadCharacter works without it and
// waits for a skeleton still being read. From the main thread, after the resource root is set.
void prefetchCharacters();

} // namespace art
