/*
 * Builds the menu's difficulty and currency dialogs as object trees and hands their parts to
 * LevelSceneController. Each builder makes a modal canvas with a panel, fills it with labels and
 * buttons, hides the canvas and stores its address in the controller. From then on control runs
 * the other way: a tap calls a controller method through a lambda holding the controller by
 * reference, so the controller must outlive the buttons. The texts, stars and unlock controls
 * built here are starting values, reached later through the pointers stored in the menu.
 */
#include "app/MenuDialogs.hpp"

#include <string>

#include "app/art/UiKit.hpp"
#include "engine/Object.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/CurrencySigns.hpp"
#include "menu/LevelSceneController.hpp"

namespace app {

using engine::Color;
using engine::Object;
using engine::ShapeKind;
namespace palette = ui::palette;

namespace {

// One row of the difficulty dialog: `name` becomes the row object's name, `label` the text on
// screen, `colour` an RGB value for the text and, at 12% alpha, for the band behind it, and `mode`
// what the row's buttons act on.
struct ModeLook {
    const char* name;
    const char* label;
    unsigned colour;
    GameMode mode;
};

// The index picks both the row's height in the panel and its slot in menu.modeRows, so a change of
// order here moves both.
constexpr ModeLook MODES[3] = {{"Normal", "NORMAL", 0x45e68c, GameMode::NORMAL},
                               {"Hard", "HARD", 0xffa23a, GameMode::HARD},
                               {"Expert", "EXPERT", 0xff5a7e, GameMode::EXPERT}};

} // namespace

void buildDifficultyDialog(Object& root, LevelSceneController& menu) {
    // The colours come before the loop because it reads two of them: iconStarGrey paints the new
    // stars and iconNote the unlock icon. iconStarLight and iconDiamond are not used here, just
    // handed to the menu.
    menu.iconStarLight = Color::rgb(palette::GOLD);
    menu.iconStarGrey = Color::rgb(palette::WHITE, 0.16f);
    menu.iconDiamond = Color::rgb(palette::AQUA);
    menu.iconNote = Color::rgb(palette::GOLD);

    Object& canvas = ui::modalCanvas(root, "DifficultyDialog", 15);
    Object& p = ui::modalPanel(canvas, "Panel", {0.0f, 0.0f}, {940.0f, 1180.0f});
    // Left empty here; the menu gets the pointer so that the text can be set later.
    menu.difficultyTitle =
        &ui::label(p, "Title", "", 72.0f, Color::rgb(palette::WHITE), {0.0f, 470.0f}, {860.0f, 110.0f});
    menu.difficultyTitle->bold = true;
    ui::label(p, "Subtitle", "Choose a difficulty", 40.0f, Color::rgb(palette::LILAC), {0.0f, 385.0f}, {860.0f, 60.0f});
    for (int m = 0; m < 3; ++m) {
        const ModeLook& look = MODES[m];
        LevelSceneController::ModeRow& row = menu.modeRows[static_cast<std::size_t>(m)];
        // Rows are 200 high and 230 apart, so y is 210, -20 and -250, with 30 units between
        // neighbours.
        const float y = 210.0f - 230.0f * static_cast<float>(m);
        Object& line = ui::element(p, look.name, {0.0f, y}, {860.0f, 200.0f});
        auto& band = line.add<engine::UIImage>(Color::rgb(look.colour, 0.12f), ShapeKind::RoundedRect);
        band.shape.cornerRadius = 36.0f;
        engine::Text& label =
            ui::label(line, "Label", look.label, 46.0f, Color::rgb(look.colour), {-260.0f, 45.0f}, {300.0f, 70.0f});
        label.bold = true;
        // Star centres fall at x = -350, -260 and -170, which puts the middle one under the
        // label's centre at -260. They start grey, the state of a mode with nothing earned.
        for (int s = 0; s < 3; ++s)
            row.stars[static_cast<std::size_t>(s)] =
                &ui::image(line, "Star" + std::to_string(s), ShapeKind::Star,
                           {-350.0f + 90.0f * static_cast<float>(s), -40.0f}, {76.0f, 76.0f}, menu.iconStarGrey);
        row.launch = &ui::button(line, "Play", "PLAY", {230.0f, 0.0f}, {300.0f, 110.0f}, Color::rgb(palette::VIOLET),
                                 [&menu, mode = look.mode] { menu.launchFromDialog(mode); });
        // The unlock button takes the launch control's place while the mode is locked.
        Object& unlock = ui::element(line, "Unlock", {230.0f, 0.0f}, {300.0f, 110.0f});
        // The corner radius of 55 is half the button's height of 110, which gives the pill its
        // round ends.
        auto& pill = unlock.add<engine::UIImage>(Color::rgb(0xffa62b), ShapeKind::RoundedRect);
        pill.shape.cornerRadius = 55.0f;
        // The mode is copied into the lambda, while selectedSong is read through `menu` at the
        // tap, so the unlock acts on the song chosen then and not on the one at build time. NORMAL
        // alone passes a song; EXPERT takes the last branch.
        unlock.add<engine::Button>([&menu, mode = look.mode] {
            if (mode == GameMode::NORMAL)
                menu.doUnlockNormal(menu.selectedSong);
            else if (mode == GameMode::HARD)
                menu.doUnlockHard();
            else
                menu.doUnlockExpert();
        });
        // Price and Video are two faces stretched over the same button, meant to show one at a
        // time; the price is the one left visible.
        Object& price = ui::stretched(unlock, "Price");
        row.iconUnlock = &ui::image(price, "Icon", ShapeKind::Circle, {-80.0f, 0.0f}, {64.0f, 64.0f}, menu.iconNote);
        row.glyphUnlock = &ui::label(price, "Glyph", currency::NOTE_SIGN, 40.0f, Color::rgb(palette::NIGHT),
                                     {-80.0f, 0.0f}, {64.0f, 64.0f});
        row.glyphUnlock->bold = true;
        row.tConditionUnlock =
            &ui::label(price, "Amount", "0", 48.0f, Color::rgb(palette::NIGHT), {40.0f, 0.0f}, {180.0f, 80.0f});
        row.tConditionUnlock->bold = true;
        Object& video = ui::stretched(unlock, "Video");
        ui::label(video, "Label", "\u25B6 VIDEO", 44.0f, Color::rgb(palette::NIGHT), {0.0f, 0.0f}, {280.0f, 80.0f})
            .bold = true;
        // A new row starts with PLAY showing and the unlock button hidden. A locked mode needs the
        // two swapped, through row.launch and row.btnUnlock.
        video.setActive(false);
        unlock.setActive(false);
        row.btnUnlock = &unlock;
        row.rootBtnUnlock = &price;
        row.icVideoAds = &video;
    }
    ui::button(
        p, "Close", "CLOSE", {0.0f, -500.0f}, {360.0f, 96.0f}, Color::rgb(palette::NIGHT),
        [&menu] { menu.closeDialogDifficulty(); }, Color::rgb(palette::LILAC));
    canvas.setActive(false);
    menu.dialogDifficulty = &canvas;
}

void buildCurrencyDialog(Object& root, LevelSceneController& menu) {
    Object& canvas = ui::modalCanvas(root, "CurrencyDialog", 18);
    Object& p = ui::modalPanel(canvas, "Panel", {0.0f, 0.0f}, {880.0f, 820.0f});
    ui::label(p, "Title", "NOT ENOUGH", 72.0f, Color::rgb(palette::WHITE), {0.0f, 300.0f}, {800.0f, 110.0f}).bold =
        true;
    engine::Text& text = ui::label(p, "Message", "Earn more by playing songs, or watch a video:", 40.0f,
                                   Color::rgb(palette::LILAC), {0.0f, 190.0f}, {760.0f, 110.0f});
    text.wrap = true;
    // The amounts in these two captions are plain text: the handlers pass no number, so a change
    // to a caption leaves the reward as it was. std::string on the left makes + join text, which
    // two C strings cannot do.
    ui::button(
        p, "Notes", std::string("\u25B6  +500 ") + currency::NOTE_SIGN, {0.0f, 40.0f}, {560.0f, 120.0f},
        Color::rgb(palette::GOLD), [&menu] { menu.requestMusicNoteByViewingVideoAds(); }, Color::rgb(palette::NIGHT));
    ui::button(
        p, "Diamonds", std::string("\u25B6  +15 ") + currency::DIAMOND_SIGN, {0.0f, -120.0f}, {560.0f, 120.0f},
        Color::rgb(palette::AQUA), [&menu] { menu.requestDiamondByViewingVideoAds(); }, Color::rgb(palette::NIGHT));
    ui::button(
        p, "Close", "CLOSE", {0.0f, -300.0f}, {360.0f, 96.0f}, Color::rgb(palette::NIGHT),
        [&menu] { menu.closeDialogCoin(); }, Color::rgb(palette::LILAC));
    canvas.setActive(false);
    menu.dialogCoin = &canvas;
}

} // namespace app
