/*
 * Builds the menu scene: one root with the controller, and below it the title card, the level
 * screen, the dialogs, the sounds and the holder for the play screen. Helper functions make one
 * part each and store pointers to it in LevelSceneController, which shows and hides the parts from
 * then on. Buttons lead back through lambdas that hold the controller by reference. The title
 * card's component does the first switch, turning itself off, turning the level screen on and then
 * having the list cells bound again. The play screen is not built here but through a callback,
 * once a song has been selected.
 */
#include "app/MenuScene.hpp"

#include <functional>
#include <string>

#include "app/Changelog.hpp"
#include "app/DeferredSounds.hpp"
#include "app/GameplayScreen.hpp"
#include "app/MenuDialogs.hpp"
#include "app/SongListCell.hpp"
#include "app/TitleCard.hpp"
#include "app/TrailerPrefetcher.hpp"
#include "app/art/UiKit.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/Input.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/CurrencySigns.hpp"
#include "menu/DialogRatingController.hpp"
#include "menu/LevelSceneController.hpp"
#include "menu/ScrollIndexCallback33.hpp"
#include "services/GoogleAnalyticsHelper.hpp"

namespace app {

using engine::Color;
using engine::Object;
using engine::ShapeKind;
using engine::Vec2;
namespace palette = ui::palette;

namespace {

// An audio source for one of the menu's sounds; its clip arrives with the second frame.
engine::AudioSource* sound(Object& parent, const std::string& name, const std::string& file) {
    // An empty `file` gives a source with no clip, as the trailer source uses; any other name is
    // queued with DeferredSounds together with its source, so nothing is loaded in this call.
    Object& o = parent.createChild(name);
    auto& source = o.add<engine::AudioSource>();
    if (!file.empty()) o.scene().service<DeferredSounds>().add(source, engine::Resources::path("Sounds/" + file));
    return &source;
}

// The title card the game opens on: it gives way to the level screen after a moment, or at
// once on a tap or a key.
class SplashScreen : public engine::Component {
public:
    // The object to show when the card goes; null is allowed and just skips that step.
    engine::Object* next = nullptr;
    std::function<void()> shown; // once `next` shows
    void update() override {
        // A key press or a touch that began in this frame ends the card at once; a finger already
        // resting on the screen does not count.
        const engine::Input& in = scene().input();
        bool skip = in.keyDown(engine::Key::Enter) || in.keyDown(engine::Key::Space) || in.keyDown(engine::Key::Back);
        for (const engine::Touch& t : in.touches()) skip = skip || t.phase == engine::TouchPhase::Began;
        // Unscaled time, so the card lasts as long when the game's time scale is changed. At 60
        // frames a second the default of 1.8 seconds is about 108 updates.
        shown_ += time().unscaledDeltaTime;
        // The setting is read again in each update, and zero or less ends the card at its first
        // one.
        if (!skip && shown_ < engine::Settings::instance().getFloat("splashSeconds", 1.8f)) return;
        // The order matters: `shown` rebinds the list's cells, which have to be on an active
        // screen by then. No flag marks the switch as done, so it relies on an inactive object
        // getting no further updates.
        object().setActive(false);
        if (next) next->setActive(true);
        if (shown) shown();
    }

private:
    // Time spent on screen so far; not to be confused with the callback `shown`.
    float shown_ = 0.0f; // seconds
};

// The song list: one cell per catalogue row, a few cells reused as it scrolls.
Object& buildSongList(Object& canvas, LevelSceneController& menu) {
    Object& view = ui::element(canvas, "Songs", {0.0f, -160.0f}, {1040.0f, 1460.0f});
    auto& list = view.add<engine::ScrollList>();
    // Has to agree with the height buildSongListCell gives a cell, hence the shared constant.
    list.cellHeight = CELL_HEIGHT;
    list.spacing = 18.0f;
    list.padding = {10.0f, 40.0f, 0.0f, 0.0f};
    // Making and filling a cell are separate: cellTemplate builds the controls without knowing a
    // row, and bindCell gives the cell its row, again whenever it is reused. Whatever depends on
    // the song therefore belongs in the binding.
    list.cellTemplate = [&menu](Object& cell) { buildSongListCell(cell, menu); };
    list.bindCell = [](Object& cell, int row) {
        // Named by the song they show, so scripts and tests can find a row's controls.
        cell.name = "Song" + std::to_string(row + 1);
        // Row numbers start at 0 and names at 1, so row 0 is "Song1". The callback gets the
        // unshifted row.
        if (auto* c = cell.get<ScrollIndexCallback33>()) c->ScrollCellIndex(row);
    };
    menu.loopScrollRect = &list;
    // Lets the controller refresh the visible cells without knowing the list type; the lambda
    // refers to the list component and is valid only while that lives.
    menu.onRebindVisibleCells = [&list] { list.rebindVisibleCells(); };
    return view;
}

// A total in the header: a round icon and its number.
engine::Text& total(Object& header, const std::string& name, float x, unsigned colour, const char* glyph) {
    // The pill spans -150 to 150. The icon ends at -75 and the number's box runs from -65 to 135,
    // so a long total stays clear of the icon as long as it fits 200 units.
    Object& o = ui::element(header, name, {x, 0.0f}, {300.0f, 90.0f});
    auto& pill = o.add<engine::UIImage>(Color::rgb(palette::NIGHT, 0.6f), ShapeKind::RoundedRect);
    pill.shape.cornerRadius = 45.0f;
    ui::image(o, "Icon", ShapeKind::Circle, {-110.0f, 0.0f}, {70.0f, 70.0f}, Color::rgb(colour));
    ui::label(o, "Glyph", glyph, 44.0f, Color::rgb(palette::NIGHT), {-110.0f, 0.0f}, {70.0f, 70.0f}).bold = true;
    engine::Text& t = ui::label(o, "Amount", "0", 46.0f, Color::rgb(palette::WHITE), {35.0f, 0.0f}, {200.0f, 90.0f});
    t.bold = true;
    return t;
}

// Settings and close share one spot at the right end of the header, and close starts hidden.
// Whoever opens or closes the settings has to switch both icons, or they overlap or leave no
// button there.
void buildHeader(Object& canvas, LevelSceneController& menu) {
    Object& header = ui::element(canvas, "Header", {0.0f, -90.0f}, {1080.0f, 120.0f}, {0.5f, 1.0f});
    menu.totalNoteText = &total(header, "Notes", -330.0f, palette::GOLD, currency::NOTE_SIGN);
    menu.totalDiamondText = &total(header, "Diamonds", 0.0f, palette::AQUA, currency::DIAMOND_SIGN);
    Object& settings = ui::button(header, "SettingsIcon", "\u2699", {430.0f, 0.0f}, {100.0f, 100.0f},
                                  Color::rgb(palette::NIGHT, 0.6f), [&menu] { menu.openSettingScreen(); });
    Object& close = ui::button(header, "CloseIcon", "\u2715", {430.0f, 0.0f}, {100.0f, 100.0f},
                               Color::rgb(palette::NIGHT, 0.6f), [&menu] { menu.openLevelList(); });
    close.setActive(false);
    menu.iconSetting = &settings;
    menu.iconCloseSetting = &close;
}

constexpr unsigned SWITCH_ON = 0x4fd67a;  // the vibration switch while on, and chosen stars
constexpr unsigned SWITCH_OFF = 0x4a4466; // the switch while off

// One picture of the vibration switch: a pill with its knob at `knobX` and a caption on the
// other side. Both pictures lie on the switch's button; the controller shows one of them.
engine::UIImage& switchPicture(Object& toggle, const std::string& name, unsigned colour, float knobX,
                               const char* caption) {
    // Negating knobX keeps the two apart: with 50 the knob covers 10 to 90 and the caption's box
    // -100 to 0 of a switch that reaches from -100 to 100.
    Object& o = ui::stretched(toggle, name);
    auto& pill = o.add<engine::UIImage>(Color::rgb(colour), ShapeKind::RoundedRect);
    pill.shape.cornerRadius = 50.0f;
    ui::image(o, "Knob", ShapeKind::Circle, {knobX, 0.0f}, {80.0f, 80.0f}, Color::rgb(palette::WHITE));
    ui::label(o, "Caption", caption, 34.0f, Color::rgb(palette::WHITE), {-knobX, 0.0f}, {100.0f, 80.0f}).bold = true;
    return pill;
}

// The settings screen, in the song list's place: the vibration switch, feedback, rating and the
// change list.
void buildSettingsScreen(Object& canvas, LevelSceneController& menu) {
    // Below the title art's subtitle, above the receptors' rings.
    Object& p = ui::panel(canvas, "Settings", {0.0f, -120.0f}, {900.0f, 880.0f});
    ui::blockTaps(p);
    ui::label(p, "Title", "SETTINGS", 76.0f, Color::rgb(palette::WHITE), {0.0f, 340.0f}, {800.0f, 110.0f}).bold = true;

    Object& row = ui::element(p, "Vibration", {0.0f, 180.0f}, {760.0f, 120.0f});
    engine::Text& name =
        ui::label(row, "Label", "Vibration", 54.0f, Color::rgb(palette::WHITE), {-130.0f, 0.0f}, {500.0f, 100.0f});
    name.alignment = engine::TextAlign::Left;
    // The button sits on the parent and the pictures are its children, so swapping pictures leaves
    // the tap area and its handler alone.
    Object& toggle = ui::element(row, "Toggle", {280.0f, 0.0f}, {200.0f, 100.0f});
    toggle.add<engine::Button>([&menu] { menu.toggleOnOffVibrate(); });
    menu.vibrateToggleOn = &switchPicture(toggle, "On", SWITCH_ON, 50.0f, "ON");
    menu.vibrateToggleOff = &switchPicture(toggle, "Off", SWITCH_OFF, -50.0f, "OFF");
    // The picture pointers are the pill images; hiding the image's object takes its knob and
    // caption with it. Until the controller sets the real state, the switch reads OFF.
    menu.vibrateToggleOn->object().setActive(false);
    ui::image(p, "Rule", ShapeKind::Rectangle, {0.0f, 90.0f}, {760.0f, 3.0f}, Color::rgb(palette::WHITE, 0.12f));

    // Shared by the three buttons below, which are 120 high and 150 apart, leaving gaps of 30.
    const Vec2 size{640.0f, 120.0f};
    const Color fill = Color::rgb(palette::VIOLET);
    ui::button(p, "Feedback", "Feedback", {0.0f, -25.0f}, size, fill, [&menu] { menu.feedback(); });
    ui::button(p, "RateUs", "Rate us", {0.0f, -175.0f}, size, fill, [&menu] { menu.rateUs(); });
    // This handler plays the click itself before opening the change list, whereas the two buttons
    // above make a single controller call.
    ui::button(p, "WhatsNew", "What's new", {0.0f, -325.0f}, size, fill, [&menu] {
        menu.playClickSound();
        menu.showChangelogDlg();
    });
    // Hidden at first, since the panel shares the canvas with the song list and takes its place.
    p.setActive(false);
    menu.settingScreen = &p;
}

// The panel starts at scale 0 in x and y, so showing the canvas alone brings up the backdrop
// without the panel; menu.bgLoading has to be scaled up as well. Scale z stays 1.
void buildLoadingScreen(Object& root, LevelSceneController& menu) {
    Object& canvas = ui::modalCanvas(root, "LoadingScreen", 10, 0.75f);
    Object& bg = ui::modalPanel(canvas, "Background", {0.0f, 0.0f}, {900.0f, 760.0f});
    bg.transform.localScale = {0.0f, 0.0f, 1.0f};
    menu.bgLoading = &bg;
    menu.levelText = &ui::label(bg, "Title", "", 76.0f, Color::rgb(palette::WHITE), {0.0f, 250.0f}, {820.0f, 110.0f});
    menu.levelText->bold = true;
    Object& track = ui::element(bg, "Progress", {0.0f, 90.0f}, {700.0f, 36.0f});
    auto& trackImage = track.add<engine::UIImage>(Color::rgb(palette::WHITE, 0.15f), ShapeKind::RoundedRect);
    trackImage.shape.cornerRadius = 18.0f;
    // The fill covers the whole track and its fill amount decides how much is drawn, from 0 for
    // none to 1 for the full bar. The percent text is a separate label and must be set along with
    // it.
    Object& fill = ui::stretched(track, "Fill");
    auto& fillImage = fill.add<engine::UIImage>(Color::rgb(palette::AQUA), ShapeKind::RoundedRect);
    fillImage.shape.cornerRadius = 18.0f;
    fillImage.setFillAmount(0.0f);
    menu.progressbar = &fillImage;
    menu.progressText =
        &ui::label(bg, "Percent", "0%", 56.0f, Color::rgb(palette::AQUA), {0.0f, 10.0f}, {400.0f, 90.0f});
    menu.loadingStatusText =
        &ui::label(bg, "Status", "", 40.0f, Color::rgb(palette::CORAL), {0.0f, -100.0f}, {820.0f, 120.0f});
    // A failure message can be longer than one line of 820 units, so it wraps.
    menu.loadingStatusText->wrap = true;
    // Hidden until there is something to retry, while Back below is visible from the start, so a
    // download can be left at any point.
    Object& retry = ui::button(bg, "Retry", "RETRY", {0.0f, -230.0f}, {420.0f, 100.0f}, Color::rgb(palette::VIOLET),
                               [&menu] { menu.redownloadData(); });
    retry.setActive(false);
    menu.retryDownloadBtn = &retry;
    ui::button(
        bg, "Back", "BACK", {0.0f, -330.0f}, {300.0f, 80.0f}, Color::rgb(palette::NIGHT),
        [&menu] { menu.backToPreviousScreen(); }, Color::rgb(palette::LILAC));
    canvas.setActive(false);
    menu.loadingScreen = &canvas;
}

// Spins the video dialog's wait indicator.
class Spin : public engine::Component {
public:
    // One turn takes 1.2 seconds: 300 degrees a second, or 5 degrees per frame at 60 frames a
    // second. It follows the scaled time, so a time scale of 0 stops it.
    float degreesPerSecond = -300.0f;
    void update() override { transform().localRotation += degreesPerSecond * time().deltaTime; }
};

// Spinner and message lie at the same place and stand for the two states of the dialog, waiting
// and no video. Opening it again after a failure needs the message hidden and the spinner shown.
void buildVideoDialog(Object& root, LevelSceneController& menu) {
    Object& canvas = ui::modalCanvas(root, "VideoDialog", 20, 0.6f);
    Object& p = ui::modalPanel(canvas, "Panel", {0.0f, 0.0f}, {820.0f, 560.0f});
    ui::label(p, "Title", "REWARDED VIDEO", 56.0f, Color::rgb(palette::WHITE), {0.0f, 190.0f}, {760.0f, 90.0f}).bold =
        true;
    Object& spinner = ui::element(p, "Spinner", {0.0f, 20.0f}, {140.0f, 140.0f});
    auto& ring = spinner.add<engine::UIImage>(Color::rgb(palette::AQUA), ShapeKind::Ring);
    ring.shape.thickness = 0.18f;
    ring.fillMethod = engine::FillMethod::Radial;
    // Three quarters of a ring: the gap is what makes the turning visible, as a closed ring would
    // look still.
    ring.setFillAmount(0.75f);
    spinner.add<Spin>();
    // circleError points to the spinner and msg to the failure text.
    menu.circleError = &spinner;
    Object& message = ui::element(p, "Message", {0.0f, 20.0f}, {740.0f, 200.0f});
    auto& text = message.add<engine::Text>("No video is available right now.\nPlease try again later.", 44.0f,
                                           Color::rgb(palette::LILAC));
    text.wrap = true;
    message.setActive(false);
    menu.msg = &message;
    ui::button(p, "Close", "CLOSE", {0.0f, -190.0f}, {360.0f, 96.0f}, Color::rgb(palette::VIOLET),
               [&menu] { menu.hideLoadingAndDialogErrorContent(); });
    canvas.setActive(false);
    menu.dialogLoading = &canvas;
}

// The rating prompt on its own canvas: the question with five stars, the thank-you, a close control.
void buildRatingDialog(Object& root, LevelSceneController& menu) {
    Object& canvas = ui::modalCanvas(root, "RatingDialog", 20, 0.6f);
    // The controller component sits on the canvas itself, so menu.dialogRating points to a
    // component on a hidden object and not to the canvas, unlike the other dialogs' pointers.
    auto& dialog = canvas.add<DialogRatingController>();
    Object& p = ui::modalPanel(canvas, "Panel", {0.0f, 0.0f}, {860.0f, 760.0f});

    Object& rating = ui::stretched(p, "Rating");
    ui::label(rating, "Title", "Enjoying Tamberlit?", 62.0f, Color::rgb(palette::WHITE), {0.0f, 170.0f},
              {760.0f, 100.0f})
        .bold = true;
    ui::label(rating, "Question", "Tap a star to rate the game.", 44.0f, Color::rgb(palette::LILAC), {0.0f, 65.0f},
              {760.0f, 80.0f});
    // Set before the loop, which takes the stars' first colour from starEmpty.
    dialog.starEmpty = {ShapeKind::Star, Color::rgb(palette::WHITE, 0.22f)};
    dialog.starGreen = {ShapeKind::Star, Color::rgb(SWITCH_ON)};
    // Entry i belongs to star i + 1. The list must keep one method per star: with a larger
    // STAR_COUNT the remaining entries would be null and a tap on such a star would call through a
    // null pointer.
    void (DialogRatingController::*const rates[DialogRatingController::STAR_COUNT])() = {
        &DialogRatingController::rate1, &DialogRatingController::rate2, &DialogRatingController::rate3,
        &DialogRatingController::rate4, &DialogRatingController::rate5};
    for (int i = 0; i < DialogRatingController::STAR_COUNT; ++i) {
        // With five stars the centres are at x = -300, -150, 0, 150 and 300; at 130 wide they
        // stand 20 apart.
        Object& star = ui::element(rating, "Star" + std::to_string(i + 1),
                                   {-300.0f + 150.0f * static_cast<float>(i), -120.0f}, {130.0f, 130.0f});
        dialog.stars[static_cast<std::size_t>(i)] = &star.add<engine::UIImage>(dialog.starEmpty.color, ShapeKind::Star);
        // The method pointer is copied into the lambda because `rates` is a local array and is
        // gone by the time a star is tapped.
        star.add<engine::Button>([&dialog, rate = rates[i]] { (dialog.*rate)(); });
    }
    dialog.content1 = &rating;

    // The second page, stretched over the same panel as the first; the dialog gets them as
    // content1 and content2 and must show one at a time.
    Object& thanks = ui::stretched(p, "ThankYou");
    ui::image(thanks, "Heart", ShapeKind::Heart, {0.0f, 120.0f}, {170.0f, 150.0f}, Color::rgb(palette::CORAL));
    ui::label(thanks, "Title", "Thank you!", 64.0f, Color::rgb(palette::WHITE), {0.0f, -30.0f}, {760.0f, 100.0f}).bold =
        true;
    engine::Text& note = ui::label(thanks, "Message", "Your rating helps us make Tamberlit better.", 44.0f,
                                   Color::rgb(palette::LILAC), {0.0f, -160.0f}, {700.0f, 140.0f});
    note.wrap = true;
    thanks.setActive(false);
    dialog.content2 = &thanks;

    // A child of the panel and not of either page, so it stays in place when the pages change.
    ui::button(p, "Close", "\u2715", {370.0f, 320.0f}, {90.0f, 90.0f}, Color::rgb(palette::VIOLET, 0.6f),
               [&dialog] { dialog.close(); });
    canvas.setActive(false);
    menu.dialogRating = &dialog;
}

// The change list shipped with the resources, as wrapped text.
void buildChangelog(Object& root, LevelSceneController& menu) {
    Object& canvas = ui::modalCanvas(root, "Changelog", 20, 0.6f);
    Object& p = ui::modalPanel(canvas, "Panel", {0.0f, 0.0f}, {900.0f, 1200.0f});
    ui::label(p, "Title", "WHAT'S NEW", 64.0f, Color::rgb(palette::WHITE), {0.0f, 520.0f}, {800.0f, 100.0f}).bold =
        true;
    // The text is loaded once, while the scene is built, not each time the dialog opens. It starts
    // at the top left so that a short list does not float in the middle of the box.
    engine::Text& text =
        ui::label(p, "Text", loadChangelog(), 36.0f, Color::rgb(palette::LILAC), {0.0f, 0.0f}, {800.0f, 900.0f});
    text.wrap = true;
    text.alignment = engine::TextAlign::Left;
    text.verticalAlignment = engine::TextVerticalAlign::Top;
    ui::button(p, "Close", "CLOSE", {0.0f, -520.0f}, {360.0f, 96.0f}, Color::rgb(palette::VIOLET),
               [&menu] { menu.hideChangelogDlg(); });
    canvas.setActive(false);
    menu.changelogDlg = &canvas;
}

} // namespace

// The controller is added first because the later steps fill its fields and capture it. Components
// and screens hang under one root, and the returned struct is no more than a pointer into that
// tree, so it must not be used after the scene is gone.
MenuScene buildMenuScene(engine::Scene& scene, bool prefetchTrailers) {
    MenuScene out;
    Object& root = scene.createObject("LevelScene");
    auto& menu = root.add<LevelSceneController>();
    root.add<DownloadHelper>();
    root.add<GoogleAnalyticsHelper>();
    out.controller = &menu;

    // The title card first, for a moment; then the level screen: the sky, the header, the list.
    Object& splash = root.createChild("Splash");
    buildTitleArt(splash);
    Object& levelScreen = root.createChild("LevelScreen");
    buildSky(levelScreen);
    Object& canvas = levelScreen.createChild("Canvas");
    canvas.add<engine::Canvas>();
    menu.levelScreen = &levelScreen;
    auto& splashScreen = splash.add<SplashScreen>();
    splashScreen.next = &levelScreen;
    // The list's cells dress their dancers once on screen: in the frame the list first shows.
    splashScreen.shown = [&menu] { menu.rebindVisibleCells(); };
    menu.splashScreen = &splash;
    // Off until the title card ends; the header, title, list and settings below are built into the
    // inactive screen.
    levelScreen.setActive(false);
    buildHeader(canvas, menu);
    Object& titleObject = ui::element(canvas, "Title", {0.0f, -230.0f}, {900.0f, 130.0f}, {0.5f, 1.0f});
    auto& title = titleObject.add<engine::Text>("Tamberlit", 96.0f, Color::rgb(0xfff6ff));
    title.bold = true;
    title.outlineWidth = 4.0f;
    title.outlineColor = Color::rgb(palette::VIOLET);
    Object& list = buildSongList(canvas, menu);
    menu.levelList = &list;
    buildSettingsScreen(canvas, menu);

    // An empty, inactive holder; the play screen's objects go below it when a song is played.
    Object& gameplayArea = root.createChild("GamePlayScreen");
    gameplayArea.setActive(false);
    menu.gamePlayScreen = &gameplayArea;
    // selectedSong is read when the callback runs, so it must be set before the play screen is
    // created. The returned wiring is dropped here.
    menu.gameplayPrefab = [&menu](Object& screen) { buildGameplayScreen(screen, menu.selectedSong); };

    // These canvases hang under the root beside the level screen, not inside it, so they can be
    // shown whether or not the level screen is active.
    buildLoadingScreen(root, menu);
    buildDifficultyDialog(root, menu);
    buildCurrencyDialog(root, menu);
    buildVideoDialog(root, menu);
    buildChangelog(root, menu);
    buildRatingDialog(root, menu);

    Object& sounds = root.createChild("Sounds");
    menu.audioClick = sound(sounds, "Click", "click.mp3");
    menu.audioBg = sound(sounds, "Background", "menu-loop.mp3");
    // The looped menu music is set to 60% volume; the other sources keep their default.
    if (menu.audioBg) menu.audioBg->setVolume(0.6f);
    menu.audioCoinDrop = sound(sounds, "CoinDrop", "coin.mp3");
    // No file name: this source gets its clip later, from whichever trailer is to be played.
    menu.audioSourceTrailer = sound(sounds, "Trailer", "");
    menu.asConfirmMenu = sound(sounds, "Confirm", "confirm.mp3");

    if (prefetchTrailers) {
        // The prefetcher has an object and a DownloadHelper of its own, apart from the helper on
        // the root. rowsFrom points at the menu's catalogue itself, not at a copy, so rows added
        // after this line are seen too.
        Object& prefetch = root.createChild("TrailerPrefetch");
        prefetch.add<DownloadHelper>();
        // Started after the menu in the same frame, so the menu's rows are built by then.
        prefetch.add<TrailerPrefetcher>().rowsFrom = &menu.catalogue;
    }
    return out;
}

} // namespace app
