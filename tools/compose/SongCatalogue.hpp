#pragma once
// The 18 catalogue songs as the composer sees them: level, title, asset stem and resource folder.
#include <string>
#include <vector>

namespace tools {

struct SongRow {
    int level = 0;       // 1-based catalogue position; difficulty rises with it
    std::string title;
    std::string stem;    // asset stem: <stem>Inst.mp3, <stem>Inst.chart.json, track <stem>InstTrack
    std::string folder;  // resource folder ("Music" or "Test")

    std::string assetName() const { return stem + "Inst"; }
    std::string eventId() const { return stem + "InstTrack"; }
    std::string audioFile() const { return assetName() + ".mp3"; }
    std::string chartFile() const { return assetName() + ".chart.json"; }
};

class SongCatalogue {
public:
    static const std::vector<SongRow>& rows();
    static const SongRow* find(const std::string& stemOrTitle);
    static constexpr int TUTORIAL_LEVEL = 1;
};

} // namespace tools
