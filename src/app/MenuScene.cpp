#include "app/MenuScene.hpp"

#include <string>

#include "app/GameplayScreen.hpp"
#include "app/SongPicker.hpp"
#include "app/TitleCard.hpp"
#include "app/TrailerPrefetcher.hpp"
#include "app/art/UiKit.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/LevelSceneController.hpp"
#include "services/GoogleAnalyticsHelper.hpp"

namespace app {

using engine::Color;
using engine::Object;
using engine::ShapeKind;
using engine::Vec2;
namespace palette = ui::palette;

namespace {

engine::AudioSource* sound(Object& parent, const std::string& name, const std::string& file) {
    Object& o = parent.createChild(name);
    auto& source = o.add<engine::AudioSource>();
    if (file.empty()) return &source;
    if (auto clip = engine::AudioClip::loadMp3File(engine::Resources::path("Sounds/" + file)))
        source.setClip(clip);
    else
        engine::Log::warn("no sound Sounds/" + file);
    return &source;
}

Object& modalCanvas(Object& parent, const std::string& name, int order) {
    Object& o = parent.createChild(name);
    o.add<engine::Canvas>().sortingOrder = order;
    return o;
}

// A total in the header: a round icon and its number.
engine::Text& total(Object& header, const std::string& name, float x, unsigned colour, const char* glyph) {
    Object& o = ui::element(header, name, {x, 0.0f}, {300.0f, 90.0f});
    auto& pill = o.add<engine::UIImage>(Color::rgb(palette::NIGHT, 0.6f), ShapeKind::RoundedRect);
    pill.shape.cornerRadius = 45.0f;
    ui::image(o, "Icon", ShapeKind::Circle, {-110.0f, 0.0f}, {70.0f, 70.0f}, Color::rgb(colour));
    ui::label(o, "Glyph", glyph, 44.0f, Color::rgb(palette::NIGHT), {-110.0f, 0.0f}, {70.0f, 70.0f}).bold = true;
    engine::Text& t = ui::label(o, "Amount", "0", 46.0f, Color::rgb(palette::WHITE), {35.0f, 0.0f}, {200.0f, 90.0f});
    t.bold = true;
    return t;
}

void buildHeader(Object& canvas, LevelSceneController& menu) {
    Object& header = ui::element(canvas, "Header", {0.0f, -90.0f}, {1080.0f, 120.0f}, {0.5f, 1.0f});
    menu.totalNoteText = &total(header, "Notes", -330.0f, palette::GOLD, "\u266A");
    menu.totalDiamondText = &total(header, "Diamonds", 0.0f, palette::AQUA, "\u25C6");
    Object& settings = ui::button(header, "SettingsIcon", "\u2699", {430.0f, 0.0f}, {100.0f, 100.0f},
                                  Color::rgb(palette::NIGHT, 0.6f), [&menu] { menu.openSettingScreen(); });
    Object& close = ui::button(header, "CloseIcon", "\u2715", {430.0f, 0.0f}, {100.0f, 100.0f},
                               Color::rgb(palette::NIGHT, 0.6f), [&menu] { menu.openLevelList(); });
    close.setActive(false);
    menu.iconSetting = &settings;
    menu.iconCloseSetting = &close;
}

void buildSettingsPlaceholder(Object& canvas, LevelSceneController& menu) {
    Object& p = ui::panel(canvas, "Settings", {0.0f, 60.0f}, {900.0f, 700.0f});
    ui::label(p, "Title", "SETTINGS", 80.0f, Color::rgb(palette::WHITE), {0.0f, 230.0f}, {800.0f, 120.0f}).bold = true;
    ui::label(p, "Soon", "More settings are on their way.", 44.0f, Color::rgb(palette::LILAC), {0.0f, 40.0f},
              {800.0f, 80.0f});
    ui::blockTaps(p);
    p.setActive(false);
    menu.settingScreen = &p;
}

void buildLoadingScreen(Object& root, LevelSceneController& menu) {
    Object& canvas = modalCanvas(root, "LoadingScreen", 10);
    Object& dim = ui::stretched(canvas, "Dim");
    dim.add<engine::UIImage>(Color::rgb(0x000000, 0.75f));
    ui::blockTaps(dim);
    Object& bg = ui::panel(canvas, "Background", {0.0f, 0.0f}, {900.0f, 760.0f});
    bg.transform.localScale = {0.0f, 0.0f, 1.0f};
    menu.bgLoading = &bg;
    menu.levelText = &ui::label(bg, "Title", "", 76.0f, Color::rgb(palette::WHITE), {0.0f, 250.0f}, {820.0f, 110.0f});
    menu.levelText->bold = true;
    Object& track = ui::element(bg, "Progress", {0.0f, 90.0f}, {700.0f, 36.0f});
    auto& trackImage = track.add<engine::UIImage>(Color::rgb(palette::WHITE, 0.15f), ShapeKind::RoundedRect);
    trackImage.shape.cornerRadius = 18.0f;
    Object& fill = ui::stretched(track, "Fill");
    auto& fillImage = fill.add<engine::UIImage>(Color::rgb(palette::AQUA), ShapeKind::RoundedRect);
    fillImage.shape.cornerRadius = 18.0f;
    fillImage.setFillAmount(0.0f);
    menu.progressbar = &fillImage;
    menu.progressText =
        &ui::label(bg, "Percent", "0%", 56.0f, Color::rgb(palette::AQUA), {0.0f, 10.0f}, {400.0f, 90.0f});
    menu.loadingStatusText =
        &ui::label(bg, "Status", "", 40.0f, Color::rgb(palette::CORAL), {0.0f, -100.0f}, {820.0f, 120.0f});
    menu.loadingStatusText->wrap = true;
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
    float degreesPerSecond = -300.0f;
    void update() override { transform().localRotation += degreesPerSecond * time().deltaTime; }
};

void buildVideoDialog(Object& root, LevelSceneController& menu) {
    Object& canvas = modalCanvas(root, "VideoDialog", 20);
    Object& dim = ui::stretched(canvas, "Dim");
    dim.add<engine::UIImage>(Color::rgb(0x000000, 0.6f));
    ui::blockTaps(dim);
    Object& p = ui::panel(canvas, "Panel", {0.0f, 0.0f}, {820.0f, 560.0f});
    ui::label(p, "Title", "REWARDED VIDEO", 56.0f, Color::rgb(palette::WHITE), {0.0f, 190.0f}, {760.0f, 90.0f}).bold =
        true;
    Object& spinner = ui::element(p, "Spinner", {0.0f, 20.0f}, {140.0f, 140.0f});
    auto& ring = spinner.add<engine::UIImage>(Color::rgb(palette::AQUA), ShapeKind::Ring);
    ring.shape.thickness = 0.18f;
    ring.fillMethod = engine::FillMethod::Radial;
    ring.setFillAmount(0.75f);
    spinner.add<Spin>();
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

void buildChangelog(Object& root, LevelSceneController& menu) {
    Object& canvas = modalCanvas(root, "Changelog", 20);
    Object& p = ui::panel(canvas, "Panel", {0.0f, 0.0f}, {900.0f, 1200.0f});
    ui::blockTaps(p);
    ui::label(p, "Title", "WHAT'S NEW", 64.0f, Color::rgb(palette::WHITE), {0.0f, 520.0f}, {800.0f, 100.0f}).bold =
        true;
    ui::button(p, "Close", "CLOSE", {0.0f, -520.0f}, {360.0f, 96.0f}, Color::rgb(palette::VIOLET),
               [&menu] { menu.hideChangelogDlg(); });
    canvas.setActive(false);
    menu.changelogDlg = &canvas;
}

} // namespace

MenuScene buildMenuScene(engine::Scene& scene) {
    MenuScene out;
    Object& root = scene.createObject("LevelScene");
    auto& menu = root.add<LevelSceneController>();
    root.add<DownloadHelper>();
    root.add<GoogleAnalyticsHelper>();
    out.controller = &menu;

    Object& levelScreen = root.createChild("LevelScreen");
    Object& canvas = buildTitleArt(levelScreen);
    menu.levelScreen = &levelScreen;
    buildHeader(canvas, menu);
    Object& list = ui::stretched(canvas, "List");
    menu.levelList = &list;
    buildSettingsPlaceholder(canvas, menu);

    // Under the level screen: the picker takes keys only while the list is shown.
    Object& pickerObject = levelScreen.createChild("SongPicker");
    auto& picker = pickerObject.add<SongPicker>();
    picker.catalogue = &menu.catalogue;
    picker.buildView(list);
    picker.onLaunch = [&menu](std::shared_ptr<SongDataModel> row, GameMode mode) {
        switch (mode) {
        case GameMode::NORMAL:
            menu.modeNormal(std::move(row));
            break;
        case GameMode::HARD:
            menu.selectedSong = std::move(row);
            menu.modeHard();
            break;
        case GameMode::EXPERT:
            menu.selectedSong = std::move(row);
            menu.modeExpert();
            break;
        }
    };
    out.picker = &picker;

    Object& gameplayArea = root.createChild("GamePlayScreen");
    gameplayArea.setActive(false);
    menu.gamePlayScreen = &gameplayArea;
    menu.gameplayPrefab = [&menu](Object& screen) { buildGameplayScreen(screen, menu.selectedSong); };

    buildLoadingScreen(root, menu);
    buildVideoDialog(root, menu);
    buildChangelog(root, menu);

    Object& sounds = root.createChild("Sounds");
    menu.audioClick = sound(sounds, "Click", "click.mp3");
    menu.audioBg = sound(sounds, "Background", "menu-loop.mp3");
    if (menu.audioBg) menu.audioBg->setVolume(0.6f);
    menu.audioCoinDrop = sound(sounds, "CoinDrop", "coin.mp3");
    menu.audioSourceTrailer = sound(sounds, "Trailer", "");
    menu.asConfirmMenu = sound(sounds, "Confirm", "confirm.mp3");

    Object& prefetch = root.createChild("TrailerPrefetch");
    prefetch.add<DownloadHelper>();
    prefetch.add<TrailerPrefetcher>();
    return out;
}

} // namespace app
