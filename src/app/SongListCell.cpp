/*
 * Builds the objects of one song row and stores pointers to the parts that change in the row's
 * ScrollIndexCallback33. No song is known yet, so the title, author, order and price texts start
 * empty, the stars unlit and the portraits hidden. The buttons call methods of that component. The
 * Unlocked and Locked panels are both built, and neither is hidden here.
 */
#include "app/SongListCell.hpp"

#include <string>

#include "app/art/CharacterAssets.hpp"
#include "app/art/UiKit.hpp"
#include "engine/Object.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/StageNames.hpp"
#include "menu/CurrencySigns.hpp"
#include "menu/LevelSceneController.hpp"
#include "menu/ScrollIndexCallback33.hpp"

namespace app {

using engine::Color;
using engine::Object;
using engine::ShapeKind;
namespace palette = ui::palette;

namespace {

// Wraps ui::label for a packed RGB colour and a chosen alignment, left unless told otherwise.
engine::Text& text(Object& parent, const std::string& name, const std::string& s, float size, unsigned colour,
                   engine::Vec2 pos, engine::Vec2 box, engine::TextAlign align = engine::TextAlign::Left) {
    engine::Text& t = ui::label(parent, name, s, size, Color::rgb(colour), pos, box);
    t.alignment = align;
    return t;
}

// A small round control with a glyph.
Object& roundButton(Object& parent, const std::string& name, const char* glyph, engine::Vec2 pos, Color fill,
                    std::function<void()> onClick) {
    // The glyph's box is as large as the button, so the glyph sits in the middle of the circle.
    Object& o = ui::element(parent, name, pos, {110.0f, 110.0f});
    o.add<engine::UIImage>(fill, ShapeKind::Circle);
    o.add<engine::Button>(std::move(onClick));
    ui::label(o, "Glyph", glyph, 50.0f, Color::rgb(palette::WHITE), {0.0f, 2.0f}, {110.0f, 110.0f}).bold = true;
    return o;
}

} // namespace

void buildSongListCell(Object& cell, LevelSceneController& menu) {
    // The click handlers below hold c by reference, so it must live as long as the buttons do;
    // both belong to this cell.
    auto& c = cell.add<ScrollIndexCallback33>();
    c.levelSceneController = &menu;
    // The stars are made below in starGrey, so a row begins with none lit.
    c.starLight = Color::rgb(palette::GOLD);
    c.starGrey = Color::rgb(palette::WHITE, 0.16f);

    Object& card = ui::stretched(cell, "Card", 8.0f);
    auto& cardImage = card.add<engine::UIImage>(Color::rgb(palette::NIGHT, 0.78f), ShapeKind::RoundedRect);
    cardImage.shape.cornerRadius = 40.0f;
    cardImage.gradient = true;
    cardImage.gradientTop = Color::rgb(0x2b1a52, 0.85f);

    // The left dancer's portrait: the skeletons are shared data, one shown per row, each danced
    // once a row first shows it.
    Object& portraits = ui::element(cell, "Portraits", {-375.0f, -10.0f}, {170.0f, 230.0f});
    for (int i = 0; i < ScrollIndexCallback33::PORTRAITS; ++i) {
        // The holder is 230 high, so its lower edge is at -115 and a portrait's origin at -105
        // lies 10 units above it.
        Object& p = ui::element(portraits, "Portrait" + std::to_string(i), {0.0f, -105.0f}, {170.0f, 230.0f});
        // Skeletons have units of their own; this scale makes one of them cover 82 canvas units.
        p.transform.localScale = {82.0f, 82.0f, 1.0f};
        p.setActive(false);
        c.characters[static_cast<std::size_t>(i)] = &p;
    }
    // Captures nothing, so it can be called long after this function returns. The number is cast
    // straight to Character_Type and must be one of its values. Each call adds another skeleton,
    // so a portrait should be dressed once; if no data is loaded, the portrait stays empty.
    c.dressPortrait = [](Object& portrait, int character) {
        if (auto data = art::loadCharacter(art::characterName(static_cast<Character_Type>(character)))) {
            auto& skeleton = portrait.add<engine::SkeletonAnimation>(data);
            skeleton.setAnimation(0, stage::IDLE, true);
        }
    };

    c.songTitle = &text(cell, "Title", "", 56.0f, palette::WHITE, {40.0f, 62.0f}, {520.0f, 80.0f});
    c.songTitle->bold = true;
    c.authorTitle = &text(cell, "Author", "", 34.0f, palette::LILAC, {40.0f, 10.0f}, {520.0f, 50.0f});
    Object& stars = ui::element(cell, "Stars", {-120.0f, -62.0f}, {240.0f, 70.0f});
    // Centres fall at -80, 0 and 80; stars 62 wide leave gaps of 18.
    for (int s = 0; s < 3; ++s)
        c.starSr[static_cast<std::size_t>(s)] =
            &ui::image(stars, "Star" + std::to_string(s), ShapeKind::Star,
                       {-80.0f + 80.0f * static_cast<float>(s), 0.0f}, {62.0f, 62.0f}, c.starGrey);

    // Unlocked: launch, difficulty, trailer.
    Object& unlocked = ui::stretched(cell, "Unlocked");
    // Each panel has an Order text of its own at the same spot, so it does not move when one panel
    // replaces the other.
    c.orderPanelUnlock =
        &text(unlocked, "Order", "", 40.0f, palette::AQUA, {-265.0f, 62.0f}, {80.0f, 60.0f}, engine::TextAlign::Center);
    // Play spans 65 to 255 and Modes 270 to 460. Pay and Video in the locked panel use the same
    // two places, so a change to one pair should be made to both.
    ui::button(unlocked, "Play", "PLAY", {160.0f, -62.0f}, {190.0f, 84.0f}, Color::rgb(palette::VIOLET),
               [&c] { c.OpenLevel(); });
    ui::button(
        unlocked, "Modes", "MODES", {365.0f, -62.0f}, {190.0f, 84.0f}, Color::rgb(palette::NIGHT),
        [&c] { c.OpenDifficulty(); }, Color::rgb(palette::LILAC));
    Object& trailer = ui::element(unlocked, "Trailer", {400.0f, 55.0f}, {120.0f, 120.0f});
    Object& disc = ui::element(trailer, "Disc", {0.0f, 0.0f}, {116.0f, 116.0f});
    disc.add<engine::UIImage>(Color::rgb(0x18122e), ShapeKind::Circle);
    ui::image(disc, "Groove", ShapeKind::Ring, {0.0f, 0.0f}, {96.0f, 96.0f}, Color::rgb(palette::LILAC, 0.25f))
        .shape.thickness = 0.08f;
    ui::image(disc, "Label", ShapeKind::Circle, {0.0f, 0.0f}, {40.0f, 40.0f}, Color::rgb(palette::CORAL));
    // The only part of the disc off its centre, so the only one that would show the disc turning.
    ui::image(disc, "Shine", ShapeKind::Circle, {24.0f, 24.0f}, {14.0f, 14.0f}, Color::rgb(palette::WHITE, 0.6f));
    c.discImg = &disc;
    // Both controls lie on the same spot and call the same method, which is not told which of them
    // was tapped; the component has to know from its own state.
    c.play = &roundButton(trailer, "PlayTrailer", "\u25B6", {0.0f, 0.0f}, Color::rgb(palette::VIOLET, 0.85f),
                          [&c] { c.downloadTrailer(); });
    c.pause = &roundButton(trailer, "PauseTrailer", "\u275A\u275A", {0.0f, 0.0f}, Color::rgb(palette::NIGHT, 0.6f),
                           [&c] { c.downloadTrailer(); });
    // At 128 units the ring reaches past the 116 unit disc and the 110 unit buttons, so it can be
    // seen around them. A fill of 0.7 draws an arc of 252 degrees.
    Object& loading = ui::element(trailer, "Loading", {0.0f, 0.0f}, {128.0f, 128.0f});
    auto& ring = loading.add<engine::UIImage>(Color::rgb(palette::AQUA), ShapeKind::Ring);
    ring.shape.thickness = 0.14f;
    ring.fillMethod = engine::FillMethod::Radial;
    ring.setFillAmount(0.7f);
    loading.setActive(false);
    c.circleLoading = &loading;
    c.panelUnlock = &unlocked;

    // Locked: the price, pay with music notes, or a video.
    Object& locked = ui::stretched(cell, "Locked");
    c.orderPanelLock =
        &text(locked, "Order", "", 40.0f, palette::LILAC, {-265.0f, 62.0f}, {80.0f, 60.0f}, engine::TextAlign::Center);
    Object& padlock = ui::element(locked, "Padlock", {400.0f, 55.0f}, {70.0f, 80.0f});
    ui::image(padlock, "Shackle", ShapeKind::Ring, {0.0f, 14.0f}, {46.0f, 52.0f}, Color::rgb(palette::LILAC))
        .shape.thickness = 0.3f;
    // The body covers heights -35 to 11 and the shackle -12 to 40, so the body, made second,
    // overlaps the ring's lower 23 units.
    auto& body =
        ui::image(padlock, "Body", ShapeKind::RoundedRect, {0.0f, -12.0f}, {60.0f, 46.0f}, Color::rgb(palette::LILAC));
    body.shape.cornerRadius = 8.0f;
    // The button's own caption is empty because the note sign on the left and the amount on the
    // right take its place.
    Object& pay = ui::button(locked, "Pay", "", {160.0f, -62.0f}, {190.0f, 84.0f}, Color::rgb(palette::GOLD),
                             [&c] { c.checkCanUnlock(); });
    ui::image(pay, "Note", ShapeKind::Circle, {-55.0f, 0.0f}, {48.0f, 48.0f}, Color::rgb(palette::NIGHT));
    ui::label(pay, "Glyph", currency::NOTE_SIGN, 32.0f, Color::rgb(palette::GOLD), {-55.0f, 0.0f}, {48.0f, 48.0f})
        .bold = true;
    c.coinUnlockTitle =
        &ui::label(pay, "Amount", "", 38.0f, Color::rgb(palette::NIGHT), {25.0f, 0.0f}, {120.0f, 84.0f});
    c.coinUnlockTitle->bold = true;
    ui::button(
        locked, "Video", "\u25B6 VIDEO", {365.0f, -62.0f}, {190.0f, 84.0f}, Color::rgb(0xffa62b),
        [&c] { c.watchVideoUnlockSongs(); }, Color::rgb(palette::NIGHT));
    // With panelUnlock, this lets the component switch between the two looks of the row.
    c.panelLock = &locked;
}

} // namespace app
