#pragma once
// The 18 catalogue songs as one table, and the naming rule of their content. The game builds its
// catalogue from it and the composer writes each song's files by it, so the two cannot disagree.
#include <array>
#include <string>
#include <string_view>

#include "catalogue/CatalogueTypes.hpp"

namespace songtable {

struct Row {
    int level;          // 1-based catalogue position; difficulty rises with it
    const char* name;   // the title
    const char* stem;   // asset stem, see the naming rule below
    const char* folder; // built-in resource folder ("Music" or "Test")
    Character_Type characterLeft;
    bool unlock;    // open from the start
    int coinUnlock; // price in music notes
    bool withPrice; // built with the constructor that takes the unlock flag and the price
};

using C = Character_Type;
inline constexpr std::array<Row, 18> ROWS = {{
    {1, "Tutorial", "Tutorial", "Music", C::Pellam, true, 0, false},
    {2, "Wimbrel", "Wimbrel", "Music", C::Garrow, true, 0, false},
    {3, "Grustova", "Grustova", "Music", C::Garrow, true, 0, false},
    {4, "Pellucy", "Pellucy", "Music", C::Garrow, true, 0, false},
    {5, "Mordana", "Mordana", "Music", C::Tolvar, true, 0, false},
    {6, "Fenwicket", "Fenwicket", "Music", C::Tolvar, true, 0, false},
    {7, "Corvinade", "Corvinade", "Test", C::Brannock, true, 1000, true},
    {8, "Tessaline", "Tessaline", "Test", C::Brannock, true, 1000, true},
    {9, "Brannock", "Brannock", "Test", C::Brannock, true, 1000, true},
    {10, "Lustrane", "Lustrane", "Test", C::Merrow, true, 1500, true},
    {11, "Quenby", "Quenby", "Test", C::Merrow, true, 0, false},
    {12, "Marbrel", "Marbrel", "Test", C::MerrowGarrow, false, 1000, true},
    {13, "Pindrake", "Pindrake", "Test", C::MerrowGarrow, false, 1000, true},
    {14, "Calvessa", "Calvessa", "Test", C::Kestrine, false, 1000, true},
    {15, "Drossel", "Drossel", "Test", C::Merrow, false, 1000, true},
    {16, "Kestrine", "Kestrine", "Test", C::Kestrine, false, 1000, true},
    {17, "Halvorin", "Halvorin", "Test", C::Quaddrel, false, 1000, true},
    {18, "Gallowyn", "Gallowyn", "Test", C::Tolvar, false, 1000, true},
}};

// The tutorial: played with the host instead of a left dancer, and its notes' directions are set.
inline constexpr int TUTORIAL_LEVEL = 1;
inline constexpr std::string_view TUTORIAL_NAME = "Tutorial";

// The naming rule: a song of stem S has the audio S"Inst.mp3" and the chart S"Inst.chart.json" in
// its folder, the chart's notes are the track S"InstTrack", and the chart resource is folder/S"Inst".
inline std::string assetName(std::string_view stem) { return std::string(stem) + "Inst"; }
inline std::string eventId(std::string_view stem) { return assetName(stem) + "Track"; }
inline std::string editorUrl(std::string_view folder, std::string_view stem) {
    return std::string(folder) + "/" + assetName(stem);
}

} // namespace songtable
