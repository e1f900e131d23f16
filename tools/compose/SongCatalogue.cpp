#include "compose/SongCatalogue.hpp"

namespace tools {

const std::vector<SongRow>& SongCatalogue::rows()
{
    static const std::vector<SongRow> ROWS = {
        {1, "Tutorial", "Tutorial", "Music"},   {2, "Wimbrel", "Wimbrel", "Music"},
        {3, "Grustova", "Grustova", "Music"},   {4, "Pellucy", "Pellucy", "Music"},
        {5, "Mordana", "Mordana", "Music"},     {6, "Fenwicket", "Fenwicket", "Music"},
        {7, "Corvinade", "Corvinade", "Test"},  {8, "Tessaline", "Tessaline", "Test"},
        {9, "Brannock", "Brannock", "Test"},    {10, "Lustrane", "Lustrane", "Test"},
        {11, "Quenby", "Quenby", "Test"},       {12, "Marbrel", "Marbrel", "Test"},
        {13, "Pindrake", "Pindrake", "Test"},   {14, "Calvessa", "Calvessa", "Test"},
        {15, "Drossel", "Drossel", "Test"},     {16, "Kestrine", "Kestrine", "Test"},
        {17, "Halvorin", "Halvorin", "Test"},   {18, "Gallowyn", "Gallowyn", "Test"},
    };
    return ROWS;
}

const SongRow* SongCatalogue::find(const std::string& stemOrTitle)
{
    for (const auto& row : rows())
        if (row.stem == stemOrTitle || row.title == stemOrTitle) return &row;
    return nullptr;
}

} // namespace tools
