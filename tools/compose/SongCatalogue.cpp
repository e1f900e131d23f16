/*
 * Copies the game's song table into rows once, on first use, and looks songs up by stem or title.
 */
#include "compose/SongCatalogue.hpp"

namespace tools {

const std::vector<SongRow>& SongCatalogue::rows() {
    static const std::vector<SongRow> ROWS = [] {
        std::vector<SongRow> rows;
        for (const songtable::Row& r : songtable::ROWS) rows.push_back({r.level, r.name, r.stem, r.folder});
        return rows;
    }();
    return ROWS;
}

// Returned pointers stay valid because the static list never changes.
const SongRow* SongCatalogue::find(const std::string& stemOrTitle) {
    for (const auto& row : rows())
        if (row.stem == stemOrTitle || row.title == stemOrTitle) return &row;
    return nullptr;
}

} // namespace tools
