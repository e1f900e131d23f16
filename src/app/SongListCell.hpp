#pragma once
// One cell of the song list, built by the list from this template and wired into its
// ScrollIndexCallback33. Layout (canvas units, the cell's rect is the list's width x CELL_HEIGHT):
//   Cell [ScrollIndexCallback33]
//     Card            the rounded card behind everything
//     Portraits       one dancer per character type (only the row's left dancer shows)
//     Title, Author, Stars/Star0..2
//     Unlocked        Order, Play (launch in NORMAL), Modes (the difficulty dialog),
//                     Trailer/Disc, Trailer/PlayTrailer, Trailer/PauseTrailer, Trailer/Loading
//     Locked          Order, Padlock, Price/Amount, Pay (music notes), Video
namespace engine {
class Object;
}

class LevelSceneController;

namespace app {

constexpr float CELL_HEIGHT = 260.0f;

void buildSongListCell(engine::Object& cell, LevelSceneController& menu);

} // namespace app
