/*
 * Builds what lies on the play screen's canvas: the heads-up display, the start, pause, resume,
 * results and failure panels, and their sounds. The builders hold no game logic: they create
 * objects in their starting state and store pointers in GameController, or in InGameController for
 * the running score and the resume offer. Those two then fill the texts, play the motions and
 * switch the panels. Taps go back to them through lambdas that hold references, so both
 * controllers must live as long as the canvas. Most panels are built hidden, but the song detail
 * and its dark overlay are visible from the start.
 */
#include "app/PlayScreenUi.hpp"

#include <string>

#include "app/art/CharacterAssets.hpp"
#include "app/art/UiKit.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/CountdownView.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/StageNames.hpp"
#include "menu/CurrencySigns.hpp"
#include "screens/GameController.hpp"

namespace app {

using engine::Color;
using engine::Object;
using engine::ShapeKind;
using engine::Vec2;
namespace palette = ui::palette;

namespace {

// A sound of the resource root's Sounds/ folder on an audio source of its own; without the file
// the source stays silent and one line says so.
engine::AudioSource* sound(Object& parent, const std::string& name, const std::string& file) {
    // The file is loaded right here, so each call adds to the time it takes to build the screen.
    // The source is returned with or without a clip, and callers can store it without a check.
    Object& o = parent.createChild(name);
    auto& source = o.add<engine::AudioSource>();
    auto clip = engine::AudioClip::loadMp3File(engine::Resources::path("Sounds/" + file));
    if (clip)
        source.setClip(clip);
    else
        engine::Log::warn("no sound Sounds/" + file);
    return &source;
}

// A bold label with an outline. It leaves the outline's colour at its default; callers that want
// another set outlineColor on the result.
engine::Text& boldLabel(Object& parent, const std::string& name, const std::string& text, float size, unsigned colour,
                        Vec2 pos, Vec2 box, float outline = 3.0f) {
    engine::Text& t = ui::label(parent, name, text, size, Color::rgb(colour), pos, box);
    t.bold = true;
    t.outlineWidth = outline;
    return t;
}

// Parts of the display go to different owners: the running score to InGameController, the notes,
// lives and progress to GameController. Both have a field called scoreText; this one is the score
// during play, while GameController's is the number on the results panel.
void buildHud(Object& canvas, GameController& gc, InGameController& c) {
    Object& hud = ui::stretched(canvas, "Hud");
    Object& score = ui::element(hud, "Score", {0.0f, -110.0f}, {900.0f, 120.0f}, {0.5f, 1.0f});
    auto& scoreText = score.add<engine::Text>("0", 84.0f, Color::rgb(palette::WHITE));
    scoreText.bold = true;
    scoreText.outlineWidth = 3.0f;
    c.scoreText = &scoreText;

    Object& notes = ui::element(hud, "Notes", {230.0f, -60.0f}, {400.0f, 70.0f}, {0.0f, 1.0f});
    auto& notesText = notes.add<engine::Text>("", 44.0f, Color::rgb(palette::WHITE));
    notesText.alignment = engine::TextAlign::Left;
    notesText.bold = true;
    notesText.outlineWidth = 3.0f;
    gc.statNotePressed = &notesText;

    // The text starts at 3/3 to match the three hearts built next; a different number of lives
    // means changing both, and the size of starLives.
    Object& lives = ui::element(hud, "Lives", {-150.0f, -150.0f}, {260.0f, 60.0f}, {1.0f, 1.0f});
    auto& livesText = lives.add<engine::Text>("3/3", 40.0f, Color::rgb(palette::WHITE));
    livesText.alignment = engine::TextAlign::Right;
    livesText.bold = true;
    livesText.outlineWidth = 3.0f;
    gc.statNoteMissed = &livesText;
    for (int i = 0; i < 3; ++i) {
        // Positions count from the top right corner: x is -230, -150 and -70, so starLives[0] is
        // the leftmost heart.
        Object& h = ui::element(hud, "Heart" + std::to_string(i), {-230.0f + 80.0f * static_cast<float>(i), -60.0f},
                                {70.0f, 64.0f}, {1.0f, 1.0f});
        h.add<engine::UIImage>(Color::rgb(0xff4d6d), ShapeKind::Heart);
        gc.starLives[static_cast<std::size_t>(i)] = &h;
    }

    // The song's progress: a thin bar under the score that only ever grows.
    Object& track = ui::element(hud, "Progress", {0.0f, -205.0f}, {640.0f, 16.0f}, {0.5f, 1.0f});
    auto& trackImage = track.add<engine::UIImage>(Color::rgb(palette::WHITE, 0.18f), ShapeKind::RoundedRect);
    trackImage.shape.cornerRadius = 8.0f;
    Object& fill = ui::stretched(track, "Fill");
    auto& fillImage = fill.add<engine::UIImage>(Color::rgb(palette::AQUA), ShapeKind::RoundedRect);
    fillImage.shape.cornerRadius = 8.0f;
    fillImage.gradient = true;
    fillImage.gradientTop = Color::rgb(0xa8f0ff);
    // The bar starts empty, as a new image's fill amount would otherwise decide what shows before
    // the first progress update.
    fillImage.setFillAmount(0.0f);
    gc.progressBar = &fillImage;

    // Pause: a round button with two bars, top left.
    Object& pause = ui::element(hud, "PauseButton", {80.0f, -150.0f}, {90.0f, 90.0f}, {0.0f, 1.0f});
    pause.add<engine::UIImage>(Color::rgb(palette::NIGHT, 0.55f), ShapeKind::Circle);
    // Pausing goes through openTouchSensitive, since the pause panel and the sensitivity slider
    // are one panel, held in rootTouchSensitive.
    pause.add<engine::Button>([&gc] { gc.openTouchSensitive(); });
    ui::image(pause, "BarL", ShapeKind::RoundedRect, {-12.0f, 0.0f}, {14.0f, 40.0f}, Color::rgb(palette::WHITE));
    ui::image(pause, "BarR", ShapeKind::RoundedRect, {12.0f, 0.0f}, {14.0f, 40.0f}, Color::rgb(palette::WHITE));
}

// The meteor starts at x = -700 and ends at 700, beyond the 1080-wide screen on either side, so it
// neither pops in nor vanishes in view. It is hidden whenever it is not flying.
void buildMeteor(Object& canvas, GameController& gc) {
    Object& meteor = ui::element(canvas, "Meteor", {-700.0f, 760.0f}, {120.0f, 120.0f});
    ui::image(meteor, "Trail", ShapeKind::Glow, {60.0f, 26.0f}, {220.0f, 60.0f}, Color::rgb(0xffd9a0, 0.35f));
    ui::image(meteor, "Glow", ShapeKind::Glow, {0.0f, 0.0f}, {110.0f, 110.0f}, Color::rgb(0xffe3b0, 0.7f));
    ui::image(meteor, "Core", ShapeKind::Circle, {0.0f, 0.0f}, {26.0f, 26.0f}, Color::rgb(palette::WHITE));
    meteor.setActive(false);
    // Its flight: across the top from the left, falling a little, then out of sight.
    auto flight = engine::Sequence::create(meteor);
    // The sequence is kept after it ends so that the same flight can be played again. Its end
    // hides the meteor, so whoever starts a flight has to make the meteor active first. It covers
    // 1400 units across and 340 down in 1.6 seconds, slow at first and then faster.
    flight->append(engine::Tween::localMove(meteor, {700.0f, 420.0f, 0.0f}, 1.6f)->setEase(engine::Ease::InSine))
        .setAutoKill(false)
        .onComplete([&meteor] { meteor.setActive(false); });
    // Paused at once, so that building the screen does not start the flight.
    flight->pause();
    gc.decorMeteor = &meteor;
    gc.meteorFlight = flight;
}

void buildDetailPanel(Object& canvas, GameController& gc) {
    Object& overlay = ui::stretched(canvas, "BlackScreen");
    // The starting darkness is GameController's own constant, so that a fade run by the controller
    // begins from the value shown here.
    auto& black = overlay.add<engine::UIImage>(Color{0.0f, 0.0f, 0.0f, GameController::BLACK_SCREEN_ALPHA});
    ui::blockTaps(overlay);
    gc.blackScreen = &black;

    Object& detail = ui::panel(canvas, "Detail", {0.0f, 80.0f}, {860.0f, 560.0f});
    // The whole panel is the button; "TAP TO START" is just a label on it. Title and info stay
    // empty until the song's details are filled in.
    detail.add<engine::Button>([&gc] { gc.hideLevelDetail(); });
    gc.songTitleText = &boldLabel(detail, "Title", "", 84.0f, palette::WHITE, {0.0f, 150.0f}, {800.0f, 120.0f}, 4.0f);
    gc.songSpeedText = &boldLabel(detail, "Info", "", 46.0f, palette::GOLD, {0.0f, 30.0f}, {800.0f, 80.0f});
    ui::image(detail, "Rule", ShapeKind::RoundedRect, {0.0f, -50.0f}, {560.0f, 4.0f}, Color::rgb(palette::LILAC, 0.4f));
    auto& tap =
        ui::label(detail, "Tap", "TAP TO START", 56.0f, Color::rgb(palette::AQUA), {0.0f, -150.0f}, {800.0f, 90.0f});
    tap.bold = true;
    gc.decorWaitScreen = &detail;

    // Three labels stacked on one spot, reading 3, 2 and 1 for i = 0, 1 and 2. They are active but
    // fully transparent, so they appear by raising alpha, not by activating them. They belong to
    // the canvas and not to the detail panel, so hiding that panel does not take them along.
    for (int i = 0; i < 3; ++i) {
        engine::Text& t = boldLabel(canvas, "Count" + std::to_string(i), std::to_string(3 - i), 260.0f, palette::WHITE,
                                    {0.0f, 120.0f}, {600.0f, 360.0f}, 8.0f);
        t.outlineColor = Color::rgb(palette::VIOLET);
        t.setAlpha(0.0f);
        gc.texts[static_cast<std::size_t>(i)] = &t;
    }
}

// Pause menu and sensitivity setting in one. There are three ways out: Resume goes through
// closeTouchSensitive, while Retry and Home leave the run.
void buildPausePanel(Object& canvas, GameController& gc) {
    Object& root = ui::stretched(canvas, "Pause");
    root.add<engine::UIImage>(Color::rgb(0x000000, 0.6f));
    ui::blockTaps(root);
    Object& p = ui::panel(root, "Panel", {0.0f, 60.0f}, {860.0f, 900.0f});
    boldLabel(p, "Title", "PAUSED", 88.0f, palette::WHITE, {0.0f, 330.0f}, {800.0f, 120.0f}, 4.0f);
    ui::label(p, "SensitivityLabel", "Touch sensitivity", 44.0f, Color::rgb(palette::LILAC), {0.0f, 200.0f},
              {800.0f, 70.0f});
    Object& sliderObject = ui::element(p, "Slider", {0.0f, 110.0f}, {660.0f, 70.0f});
    // Sensitivity runs from 0.5 to 3. The slider's value is not set here, so it has to be given
    // the current sensitivity before the panel is shown.
    auto& slider = sliderObject.add<engine::Slider>();
    slider.minValue = 0.5f;
    slider.maxValue = 3.0f;
    gc.sensitiveSlider = &slider;
    ui::button(p, "Reset", "DEFAULT", {0.0f, 10.0f}, {300.0f, 76.0f}, Color::rgb(palette::LILAC, 0.35f),
               [&gc] { gc.resetDefaultTouchSensitive(); });
    ui::button(p, "Resume", "RESUME", {0.0f, -120.0f}, {560.0f, 110.0f}, Color::rgb(palette::VIOLET),
               [&gc] { gc.closeTouchSensitive(); });
    // Retry and Home do not pass through closeTouchSensitive, so they call keepTouchSensitive
    // themselves, and do so before the call that leaves the run.
    ui::button(p, "Retry", "RETRY", {-145.0f, -260.0f}, {270.0f, 100.0f}, Color::rgb(palette::NIGHT), [&gc] {
        gc.keepTouchSensitive();
        gc.tryAgain();
    });
    ui::button(p, "Home", "SONGS", {145.0f, -260.0f}, {270.0f, 100.0f}, Color::rgb(palette::NIGHT), [&gc] {
        gc.keepTouchSensitive();
        gc.BackToHome();
    });
    root.setActive(false);
    gc.rootTouchSensitive = &root;
}

// The offer to go on after a lost run. The CountdownView on the root ties the parts together:
// display1 is the offer, display2 the waiting line, lbCountdown the number, and `character` the
// dancer if one could be loaded.
void buildResumeOffer(Object& canvas, InGameController& c, const std::shared_ptr<SongDataModel>& song) {
    Object& root = ui::stretched(canvas, "ResumeOffer");
    root.add<engine::UIImage>(Color::rgb(0x000000, 0.55f));
    ui::blockTaps(root);
    auto& view = root.add<CountdownView>();
    Object& offer = ui::panel(root, "Offer", {0.0f, 40.0f}, {860.0f, 1000.0f});
    boldLabel(offer, "Title", "CONTINUE?", 84.0f, palette::WHITE, {0.0f, 400.0f}, {800.0f, 120.0f}, 4.0f);
    engine::Text& count =
        boldLabel(offer, "Count", "4", 200.0f, palette::GOLD, {240.0f, 150.0f}, {300.0f, 260.0f}, 6.0f);
    count.outlineColor = Color::rgb(palette::VIOLET);
    // The player's dancer, down and out while the count runs.
    Object& dancer = ui::element(offer, "Dancer", {-170.0f, -10.0f}, {300.0f, 360.0f});
    // A skeleton is measured in small units and the canvas in hundreds, so x and y are scaled up
    // 130 times to make the dancer fit the panel.
    dancer.transform.localScale = {130.0f, 130.0f, 1.0f};
    // Without a song the dancer is Pellam, so the offer can be built for a null `song`.
    const Character_Type who = song ? song->characterRight : Character_Type::Pellam;
    auto data = art::loadCharacter(art::characterName(who));
    // If the character cannot be loaded, the dancer's place stays empty and view.character keeps
    // its initial value; the countdown and the buttons are built all the same.
    if (data) {
        auto& skeleton = dancer.add<engine::SkeletonAnimation>(data);
        skeleton.setAnimation(0, stage::IDLE, true);
        view.character = &skeleton;
    }
    // The view changes before the video is requested, so an answer that came back at once would
    // act on the waiting view and not be overwritten by it.
    ui::button(offer, "WatchVideo", "WATCH VIDEO", {0.0f, -230.0f}, {620.0f, 120.0f}, Color::rgb(palette::VIOLET),
               [&view, &c] {
                   view.toggleView(true);
                   c.showVideoAdsToResumeGame();
               });
    // Declining just stops the countdown view; InGameController is not called from this handler.
    ui::button(
        offer, "NoThanks", "NO THANKS", {0.0f, -380.0f}, {420.0f, 90.0f}, Color::rgb(palette::NIGHT),
        [&view] { view.stop(); }, Color::rgb(palette::LILAC));
    // A child of the root and not of the offer, so it can show while the offer is hidden. It sits
    // below the offer's lower edge at y = -460.
    Object& waiting = ui::element(root, "Waiting", {0.0f, -560.0f}, {800.0f, 80.0f});
    waiting.add<engine::Text>("Getting your video...", 44.0f, Color::rgb(palette::LILAC));
    waiting.setActive(false);
    view.display1 = &offer;
    view.display2 = &waiting;
    view.lbCountdown = &count;
    root.setActive(false);
    c.myCountDown = &view;
}

// The starting pose of the game-over motion: both bars have no width and the title stands 700
// units to the right. The controller gets the bars and the title but not their parent, which is
// inactive; none of them shows until that parent is active too.
void buildGameOverDecor(Object& canvas, GameController& gc) {
    Object& decor = ui::element(canvas, "GameOverDecor", {0.0f, 760.0f}, {1080.0f, 200.0f});
    Object& bar1 = ui::element(decor, "Bar1", {0.0f, 50.0f}, {1080.0f, 14.0f});
    bar1.add<engine::UIImage>(Color::rgb(palette::CORAL));
    Object& bar2 = ui::element(decor, "Bar2", {0.0f, -50.0f}, {1080.0f, 14.0f});
    bar2.add<engine::UIImage>(Color::rgb(palette::CORAL));
    bar1.transform.localScale = {0.0f, 1.0f, 1.0f};
    bar2.transform.localScale = {0.0f, 1.0f, 1.0f};
    Object& title = ui::element(decor, "Title", {700.0f, 0.0f}, {700.0f, 90.0f});
    auto& t = title.add<engine::Text>("GAME OVER", 72.0f, Color::rgb(palette::WHITE));
    t.bold = true;
    t.outlineWidth = 4.0f;
    t.outlineColor = Color::rgb(palette::CORAL);
    // Being a child of the title, the song's name moves along with it.
    Object& songTitle = ui::element(title, "Song", {0.0f, -100.0f}, {700.0f, 60.0f});
    gc.songTitleGO = &songTitle.add<engine::Text>("", 40.0f, Color::rgb(palette::LILAC));
    decor.setActive(false);
    gc.decorGameOver1 = &bar1;
    gc.decorGameOver2 = &bar2;
    gc.gameOverTitle = &title;
}

// The results panel, built with no title, zero values and unlit stars, to be filled in before it
// is shown. Taps on Retry, Home, Next and the double reward go straight to GameController.
void buildResults(Object& canvas, GameController& gc) {
    Object& root = ui::stretched(canvas, "Results");
    root.add<engine::UIImage>(Color::rgb(0x000000, 0.6f));
    ui::blockTaps(root);
    Object& p = ui::panel(root, "Panel", {0.0f, -40.0f}, {900.0f, 1180.0f});
    gc.levelCompleteTitle = &boldLabel(p, "Title", "", 76.0f, palette::WHITE, {0.0f, 470.0f}, {840.0f, 110.0f}, 4.0f);
    for (int i = 0; i < 3; ++i) {
        // Stars stand at x = -220, 0 and 220, the middle one 30 units higher. Each has a faint
        // slot that stays visible, so an unearned star shows as an empty place.
        const float x = -220.0f + 220.0f * static_cast<float>(i);
        const float y = i == 1 ? 300.0f : 270.0f;
        ui::image(p, "StarSlot" + std::to_string(i), ShapeKind::Star, {x, y}, {170.0f, 170.0f},
                  Color::rgb(palette::WHITE, 0.12f));
        Object& star = ui::element(p, "Star" + std::to_string(i), {x, y}, {190.0f, 190.0f});
        auto& s = star.add<engine::UIImage>(Color::rgb(palette::GOLD), ShapeKind::Star);
        s.gradient = true;
        s.gradientTop = Color::rgb(0xfff3a0);
        // Scale 0 keeps the star out of sight until it is scaled up. At 190 units it then covers
        // its 170-unit slot completely.
        star.transform.localScale = {0.0f, 0.0f, 0.0f};
        gc.stars[static_cast<std::size_t>(i)] = &star;
    }
    ui::label(p, "ScoreLabel", "SCORE", 40.0f, Color::rgb(palette::LILAC), {0.0f, 140.0f}, {600.0f, 60.0f});
    gc.scoreText = &boldLabel(p, "Score", "0", 96.0f, palette::WHITE, {0.0f, 60.0f}, {800.0f, 120.0f}, 4.0f);
    // The best-score line and the reward slide in from the left when the results open.
    Object& best = ui::element(p, "Best", {-587.4f, -120.0f}, {700.0f, 70.0f});
    auto& bestText = best.add<engine::Text>("BEST: 0", 46.0f, Color::rgb(palette::LILAC));
    bestText.bold = true;
    gc.bestScoreText = &bestText;
    Object& reward = ui::element(p, "Reward", {-589.0f, -253.0f}, {500.0f, 100.0f});
    ui::image(reward, "Note", ShapeKind::Circle, {-130.0f, 0.0f}, {70.0f, 70.0f}, Color::rgb(palette::GOLD));
    ui::label(reward, "NoteGlyph", currency::NOTE_SIGN, 52.0f, Color::rgb(palette::NIGHT), {-130.0f, 0.0f},
              {70.0f, 70.0f});
    gc.textReward = &boldLabel(reward, "Amount", "+0", 70.0f, palette::GOLD, {40.0f, 0.0f}, {260.0f, 100.0f});
    gc.rewardUI = &reward;
    // The pointer is kept because this is the one button on the panel that the controller may need
    // to change, for instance once the reward has been doubled.
    gc.doubleRewardedBtn = &ui::button(
        p, "DoubleReward", "DOUBLE REWARD", {0.0f, -385.0f}, {620.0f, 110.0f}, Color::rgb(0xffa62b),
        [&gc] { gc.doubleYourReward(); }, Color::rgb(palette::NIGHT));
    // Retry here calls animateCloseDecorsLevelComplete, not tryAgain as the pause panel does, so a
    // change to how a run restarts has to consider both ways in.
    ui::button(p, "Retry", "RETRY", {-270.0f, -510.0f}, {250.0f, 110.0f}, Color::rgb(palette::NIGHT),
               [&gc] { gc.animateCloseDecorsLevelComplete(); });
    ui::button(p, "Home", "SONGS", {0.0f, -510.0f}, {250.0f, 110.0f}, Color::rgb(palette::NIGHT),
               [&gc] { gc.BackToHome(); });
    ui::button(p, "Next", "NEXT", {270.0f, -510.0f}, {250.0f, 110.0f}, Color::rgb(palette::VIOLET),
               [&gc] { gc.findAndPlayNextSong(); });
    // The results sounds: the fanfare and the star clips.
    gc.asSucccess = sound(root, "Success", "success.mp3");
    // One source serves the three stars: it starts with the first star's clip, and the clips
    // loaded below can be put on it in turn.
    gc.audioSource = sound(root, "Stars", "star1.mp3");
    // Files are numbered from 1 and the array from 0, so star1.mp3 is entry 0. Unlike sound(),
    // this loop logs nothing when a file is missing; that entry is simply left without a clip.
    for (int i = 0; i < 3; ++i)
        gc.clipAnimateStar[static_cast<std::size_t>(i)] =
            engine::AudioClip::loadMp3File(engine::Resources::path("Sounds/star" + std::to_string(i + 1) + ".mp3"));
    root.setActive(false);
    gc.levelCompletedScreen = &root;
}

// Shown when a song cannot be loaded. The message is set by the controller and wraps within 760
// units; going back to the songs is the one way on.
void buildLoadFailed(Object& canvas, GameController& gc) {
    Object& root = ui::stretched(canvas, "LoadFailed");
    root.add<engine::UIImage>(Color::rgb(0x000000, 0.7f));
    ui::blockTaps(root);
    Object& p = ui::panel(root, "Panel", {0.0f, 0.0f}, {860.0f, 520.0f});
    gc.loadFailedText =
        &ui::label(p, "Message", "", 46.0f, Color::rgb(palette::WHITE), {0.0f, 80.0f}, {760.0f, 220.0f});
    gc.loadFailedText->wrap = true;
    ui::button(p, "Back", "BACK TO SONGS", {0.0f, -150.0f}, {560.0f, 110.0f}, Color::rgb(palette::VIOLET),
               [&gc] { gc.BackToHome(); });
    root.setActive(false);
    gc.loadFailedPanel = &root;
}

} // namespace

// Call once per play screen: each call adds a full new set of objects to the canvas and points the
// controllers at it. `song` is used just for the dancer in the resume offer and may be null.
void buildPlayScreenUi(Object& canvas, GameController& gc, InGameController& c,
                       const std::shared_ptr<SongDataModel>& song) {
    buildHud(canvas, gc, c);
    buildMeteor(canvas, gc);
    Object& hint = ui::element(canvas, "Hint", {0.0f, -620.0f}, {980.0f, 160.0f});
    auto& hintText =
        hint.add<engine::Text>("Drag left and right;\nstay under the arrows", 52.0f, Color::rgb(palette::WHITE));
    hintText.bold = true;
    hintText.outlineWidth = 3.0f;
    hintText.outlineColor = Color::rgb(palette::VIOLET);
    // The tutorial hint is built for every song but hidden, and is shown through gc.tutorialHint
    // when needed.
    hint.setActive(false);
    gc.tutorialHint = &hint;
    buildDetailPanel(canvas, gc);
    buildPausePanel(canvas, gc);
    buildResumeOffer(canvas, c, song);
    buildResults(canvas, gc);
    buildGameOverDecor(canvas, gc);
    buildLoadFailed(canvas, gc);
    // The intro sounds hang directly under the canvas, so hiding a panel does not touch them; the
    // fanfare and star sounds belong to the results panel.
    Object& sounds = canvas.createChild("Sounds");
    // The order is the order of the countdown. There are four sounds but three labels in gc.texts,
    // so entry 3, go.mp3, has no number to go with it.
    static constexpr const char* INTROS[4] = {"count1.mp3", "count2.mp3", "count3.mp3", "go.mp3"};
    for (int i = 0; i < 4; ++i)
        gc.intros[static_cast<std::size_t>(i)] = sound(sounds, "Intro" + std::to_string(i), INTROS[i]);
}

} // namespace app
