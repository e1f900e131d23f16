#pragma once
// The signs of the two currencies, on every icon and caption that shows an amount of one.
namespace currency {
inline constexpr const char* NOTE_SIGN = "\u266A";    // music notes
inline constexpr const char* DIAMOND_SIGN = "\u25C6"; // diamonds
} // namespace currency
