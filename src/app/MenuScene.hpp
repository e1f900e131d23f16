#pragma once
// The game's one scene: the menu controller and its screens. Layout:
//   LevelScene [LevelSceneController, DownloadHelper, GoogleAnalyticsHelper]
//     Splash          the title card (TitleCard.hpp) the game opens on; gives way to the level
//                     screen after splashSeconds (1.8) or at a tap or key
//     LevelScreen     the sky, and on its canvas: Header (music-note and diamond totals,
//                     settings and close icons), Title, Songs [ScrollList] with one cell per
//                     catalogue row (SongListCell.hpp; a cell showing row N is named SongN+1),
//                     and Settings (vibration switch, feedback, rate us, what's new) in the
//                     list's place
//     DifficultyDialog, CurrencyDialog (MenuDialogs.hpp)
//     GamePlayScreen  holds the play screen (GameplayScreen.hpp) while a song is played
//     LoadingScreen   download progress, the failure text, retry and back (canvas order 10)
//     VideoDialog     waiting for a rewarded video: spinner, "no video" message, close (order 20)
//     Changelog       the change list shipped as CHANGELOG.md, "What's new" (order 20)
//     RatingDialog    the rating prompt [DialogRatingController]: question and stars, the
//                     thank-you, close (order 20)
//     Sounds          click, menu music, coin drop, trailer player, launch confirmation
//     TrailerPrefetch trailers come down in the background (unless the list will never show)
namespace engine {
class Scene;
}

class LevelSceneController;

namespace app {

struct MenuScene {
    LevelSceneController* controller = nullptr;
};

// `prefetchTrailers` false: a run that will never show the song list fetches no trailers for it.
MenuScene buildMenuScene(engine::Scene& scene, bool prefetchTrailers = true);

} // namespace app
