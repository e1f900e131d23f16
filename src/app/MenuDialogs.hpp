#pragma once
// The menu's dialogs for choosing and paying: the difficulty dialog (each mode's stars, its
// launch control or, while locked, its unlock button with the price or the video icon) and the
// currency dialog (not enough to pay: videos for music notes or diamonds). Each on a canvas of its
// own over the level screen; the video dialog stays above both.
//   DifficultyDialog (canvas order 15): Panel/Title, Panel/Normal|Hard|Expert with Star0..2,
//                    Play, Unlock (Price/Icon, Price/Amount, Video), and Panel/Close
//   CurrencyDialog   (canvas order 18): Panel/Notes, Panel/Diamonds (the videos), Panel/Close
namespace engine {
class Object;
}

class LevelSceneController;

namespace app {

void buildDifficultyDialog(engine::Object& root, LevelSceneController& menu);
void buildCurrencyDialog(engine::Object& root, LevelSceneController& menu);

} // namespace app
