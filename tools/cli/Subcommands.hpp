#pragma once
// The subcommands of tamberlit-content that run in an executable of their own beside it, each
// linking only what it uses: the front enciphers and deciphers by itself and starts as fast as a
// program that links nothing but libcrypto, and a song's synthesizer never loads to serve a file.
#include <array>
#include <string_view>

namespace tools {

struct DelegatedSubcommand {
    std::string_view name;
    std::string_view executable; // file name, in the front's own folder
    std::string_view description;
};

inline constexpr std::string_view CONTENT_TOOL = "tamberlit-content";

inline constexpr std::array<DelegatedSubcommand, 5> DELEGATED_SUBCOMMANDS{{
    {"compose", "tamberlit-content-compose",
     "compose, render and chart every catalogue song, and make the game's sounds"},
    {"sounds", "tamberlit-content-compose", "make the game's sounds into OUTDIR/Sounds"},
    {"pack", "tamberlit-content-pack", "zip a folder into a bundle (MP3s stored)"},
    {"serve", "tamberlit-content-serve", "serve a folder over HTTP on 127.0.0.1"},
    {"inspect", "tamberlit-content-inspect", "summarise chart files"},
}};

// The entry of `name`; nullptr for the front's own subcommands and for unknown names.
inline const DelegatedSubcommand* delegatedSubcommand(std::string_view name) {
    for (const auto& s : DELEGATED_SUBCOMMANDS)
        if (s.name == name) return &s;
    return nullptr;
}

} // namespace tools
