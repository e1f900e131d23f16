#pragma once
// The play screen's UI on its canvas, wired into GameController, InGameController and the
// resume offer's CountdownView. Back to front (later siblings draw on top and take taps first):
//   Hud          score, notes counter, lives counter and hearts, progress bar, pause button
//   Meteor       a decorative streak that now and then crosses the top of the screen
//   Hint         the tutorial's "drag left and right" line
//   BlackScreen  the dark overlay before play and during the start countdown
//   Detail       the song's detail panel; a tap anywhere on it starts the countdown
//   Countdown    the three start numerals
//   Pause        the sensitivity panel, also the pause panel (Resume, Retry, Home)
//   ResumeOffer  CountdownView: "Continue?" with its count, a dancer and the video offer
//   GameOverDecor, Results, LoadFailed
#include <memory>

namespace engine {
class Object;
}

class GameController;
class InGameController;
struct SongDataModel;

namespace app {

void buildPlayScreenUi(engine::Object& canvas, GameController& gc, InGameController& c,
                       const std::shared_ptr<SongDataModel>& song);

} // namespace app
