#pragma once
// The game's one scene: the menu controller and its screens. Layout:
//   LevelScene [LevelSceneController, DownloadHelper, GoogleAnalyticsHelper]
//     LevelScreen     the title art (TitleCard.hpp) with, on its canvas, the header (music-note
//                     and diamond totals, settings and close icons), the song list (today's song
//                     picker) and the settings screen (vibration switch, feedback, rate us,
//                     what's new) in the list's place; SongPicker holds the picker's logic
//     GamePlayScreen  holds the play screen (GameplayScreen.hpp) while a song is played
//     LoadingScreen   download progress, the failure text, retry and back (canvas order 10)
//     VideoDialog     waiting for a rewarded video: spinner, "no video" message, close (order 20)
//     Changelog       the change list shipped as CHANGELOG.md, "What's new" (order 20)
//     RatingDialog    the rating prompt [DialogRatingController]: question and stars, the
//                     thank-you, close (order 20)
//     Sounds          click, menu music, coin drop, trailer player, launch confirmation
//     TrailerPrefetch trailers come down in the background
namespace engine {
class Scene;
}

class LevelSceneController;

namespace app {

class SongPicker;

struct MenuScene {
    LevelSceneController* controller = nullptr;
    SongPicker* picker = nullptr;
};

MenuScene buildMenuScene(engine::Scene& scene);

} // namespace app
