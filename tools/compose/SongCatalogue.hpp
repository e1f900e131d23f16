#pragma once
// The 18 catalogue songs as the composer sees them: level, title, asset stem and resource folder,
// read from the game's own song table, whose naming rule gives every file and track name.
#include <string>
#include <vector>

#include "catalogue/SongTable.hpp"
#include "engine/Resources.hpp"

namespace tools {

struct SongRow {
    int level = 0; // 1-based catalogue position; difficulty rises with it
    std::string title;
    std::string stem;   // asset stem (see songtable's naming rule)
    std::string folder; // resource folder ("Music" or "Test")

    std::string assetName() const { return songtable::assetName(stem); }
    std::string eventId() const { return songtable::eventId(stem); }
    std::string audioFile() const { return assetName() + ".mp3"; }
    std::string chartFile() const { return assetName() + engine::Resources::CHART_SUFFIX; }
};

class SongCatalogue {
public:
    static const std::vector<SongRow>& rows();
    static const SongRow* find(const std::string& stemOrTitle);
    static constexpr int TUTORIAL_LEVEL = songtable::TUTORIAL_LEVEL;
};

} // namespace tools
