/*
 * Shows one song at a time with its difficulty and a play control, steered by taps or keys.
 * buildView makes the controls and start chooses the first song. Taps and keys then go through
 * stepSong, stepMode and play; the two step methods change the selection and call refresh, which
 * copies it to the controls. animate runs each frame on top of that. refresh and animate check
 * their pointers, so selecting and launching also work without a view.
 */
#include "app/SongPicker.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIImage.hpp"

using engine::Color;
using engine::Key;
using engine::ShapeKind;
using engine::Vec2;

namespace app {

namespace {

// stepMode wraps by this count and casts back to GameMode, so the enum's values must run from 0 to
// MODE_COUNT - 1.
constexpr int MODE_COUNT = 3;
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// Heights of the picker's rows on the canvas, reference units from the screen centre.
constexpr float SONG_Y = 222.0f;
// Like SONG_Y and PLAY_Y, this is the centre of a row, not its edge.
constexpr float MODE_Y = 140.0f;
constexpr float PLAY_Y = 62.0f;

constexpr unsigned SONG_COLOUR = 0xfff6ff;
constexpr unsigned LOCKED_COLOUR = 0x9d92c4;
constexpr unsigned PLAY_COLOUR = 0xffd34d;

const char* modeLabel(GameMode m) {
    switch (m) {
    case GameMode::HARD:
        return "HARD";
    case GameMode::EXPERT:
        return "EXPERT";
    case GameMode::NORMAL:
        break;
    }
    return "NORMAL";
}

Color modeColour(GameMode m) {
    switch (m) {
    case GameMode::HARD:
        return Color::rgb(0xffa23a);
    case GameMode::EXPERT:
        return Color::rgb(0xff5a7e);
    case GameMode::NORMAL:
        break;
    }
    return Color::rgb(0x45e68c);
}

// Positions are relative to the parent, so the parts of a button move with it.
engine::Object& element(engine::Object& parent, const char* name, Vec2 at, Vec2 size) {
    engine::Object& o = parent.createChild(name);
    o.add<engine::RectTransform>(size);
    o.transform.localPosition = {at.x, at.y, 0};
    return o;
}

engine::UIImage& image(engine::Object& parent, const char* name, ShapeKind kind, Vec2 at, Vec2 size, Color color) {
    return element(parent, name, at, size).add<engine::UIImage>(color, kind);
}

engine::Text& label(engine::Object& parent, const char* name, const std::string& s, float fontSize, Color color,
                    Vec2 at, Vec2 size) {
    return element(parent, name, at, size).add<engine::Text>(s, fontSize, color);
}

// A round "<" or ">" control; its rect is the area a tap must land in.
engine::Object& arrowButton(engine::Object& parent, const char* name, const char* glyph, float x) {
    engine::Object& button = element(parent, name, {x, SONG_Y}, {150, 150});
    // The ring is 8 units wider than the disc, which leaves a rim of 4 around it. Both are smaller
    // than the button's 150 unit rect, so a tap a little beside them still counts.
    image(button, "Ring", ShapeKind::Ring, {0, 0}, {104, 104}, Color::rgb(0xc9b8ff, 0.55f)).shape.thickness = 0.09f;
    image(button, "Disc", ShapeKind::Circle, {0, 0}, {96, 96}, Color::rgb(0x8a4dff, 0.28f));
    engine::Text& t = label(button, "Glyph", glyph, 64.0f, Color::rgb(SONG_COLOUR), {0, 4}, {104, 104});
    t.bold = true;
    return button;
}

} // namespace

// The click handlers capture this, so the picker must outlive the view. The song's title stays
// empty until refresh runs.
void SongPicker::buildView(engine::Object& canvas) {
    engine::Object& view = canvas.createChild("SongPicker");

    // A soft panel behind the rows, so they read over the sky's glows.
    auto& edge = image(view, "PanelEdge", ShapeKind::RoundedRect, {0, 142}, {904, 284}, Color::rgb(0xb07aff, 0.22f));
    edge.shape.cornerRadius = 64.0f;
    // 8 units smaller than the edge each way, which leaves a border of 4; the corner radius is
    // also 4 less, so the border keeps its width around the corners.
    auto& panel = image(view, "Panel", ShapeKind::RoundedRect, {0, 142}, {896, 276}, Color::rgb(0x0c0a1c, 0.45f));
    panel.shape.cornerRadius = 60.0f;

    leftButton = &arrowButton(view, "Previous", "<", -368.0f);
    rightButton = &arrowButton(view, "Next", ">", 368.0f);

    songText = &label(view, "Song", "", 64.0f, Color::rgb(SONG_COLOUR), {0, SONG_Y}, {600, 100});
    songText->bold = true;
    songText->outlineWidth = 3.0f;
    songText->outlineColor = Color::rgb(0x6a2fd0);

    // The tap area is 320 x 80, larger than the 236 x 58 pill drawn in it.
    modeButton = &element(view, "Mode", {0, MODE_Y}, {320, 80});
    modePill = &image(*modeButton, "Pill", ShapeKind::RoundedRect, {0, 0}, {236, 58}, modeColour(mode_));
    // Half the pill's height, so its ends are half circles.
    modePill->shape.cornerRadius = 29.0f;
    modeText = &label(*modeButton, "Label", modeLabel(mode_), 36.0f, Color::rgb(0x0c0a1c), {0, 0}, {236, 58});
    modeText->bold = true;

    playButton = &element(view, "Play", {0, PLAY_Y}, {520, 80});
    playText = &label(*playButton, "Label", "Tap to play", 48.0f, Color::rgb(PLAY_COLOUR), {0, 0}, {520, 80});
    playText->shadow = true;
    playText->shadowOffset = {0, -4};
    playText->shadowColor = Color::rgb(0x05040f, 0.6f);

    // A padlock beside "Locked": a shackle ring half hidden by the body, and a keyhole.
    lockMark = &element(*playButton, "Lock", {-118, 2}, {48, 56});
    auto& shackle = image(*lockMark, "Shackle", ShapeKind::Ring, {0, 10}, {32, 36}, Color::rgb(0xc9b8ff));
    shackle.shape.thickness = 0.3f;
    auto& body = image(*lockMark, "Body", ShapeKind::RoundedRect, {0, -8}, {42, 32}, Color::rgb(0xc9b8ff));
    body.shape.cornerRadius = 6.0f;
    image(*lockMark, "Keyhole", ShapeKind::Circle, {0, -7}, {9, 9}, Color::rgb(0x0c0a1c));
    // Hidden until refresh finds a locked song.
    lockMark->setActive(false);

    // Taps through the engine's buttons: only the topmost control under a finger takes it, so a
    // dialog over the list keeps its taps.
    leftButton->add<engine::Button>([this] { stepSong(-1); });
    rightButton->add<engine::Button>([this] { stepSong(+1); });
    modeButton->add<engine::Button>([this] { stepMode(+1); });
    playButton->add<engine::Button>([this] { play(); });
}

// currentLevel counts from 1 and index_ from 0, so level 5 opens index 4. The clamp keeps a level
// of 0 or one past the last song inside the list. With no songs, index_ is left alone and only the
// refresh runs.
void SongPicker::start() {
    // The list opens on the furthest song reached.
    if (catalogue && catalogue->totalLevels > 0)
        index_ = std::clamp(catalogue->currentLevel - 1, 0, catalogue->totalLevels - 1);
    refresh();
}

// Null without a catalogue; play and refresh both test for it.
std::shared_ptr<SongDataModel> SongPicker::selectedSong() const {
    return catalogue ? catalogue->getLevelData(index_) : nullptr;
}

void SongPicker::stepSong(int step) {
    const int n = catalogue ? catalogue->totalLevels : 0;
    if (n <= 0) return;
    // The remainder of a negative number is negative in C++, hence the added n: with 10 songs, one
    // step back from index 0 gives -1, then 9.
    index_ = ((index_ + step) % n + n) % n;
    // Starts the title's pop in animate.
    songChangedAt_ = time().time;
    refresh();
}

void SongPicker::stepMode(int step) {
    // Wraps both ways, as stepSong does. The mode belongs to the picker, not the song, so it stays
    // when the song changes.
    mode_ = static_cast<GameMode>(((static_cast<int>(mode_) + step) % MODE_COUNT + MODE_COUNT) % MODE_COUNT);
    refresh();
}

// True once an unlocked row has been chosen, even if onLaunch is not set. A locked row only starts
// the padlock's shake.
bool SongPicker::play() {
    std::shared_ptr<SongDataModel> row = selectedSong();
    if (!row) return false;
    if (!row->isUnlock()) {
        shakeAt_ = time().time;
        return false;
    }
    // Logged before the launch because the move below gives the row away.
    engine::Log::info("play song " + std::to_string(row->level) + " " + row->name + " (" + modeLabel(mode_) + ")");
    if (onLaunch) onLaunch(std::move(row), mode_);
    return true;
}

// Keys come first, so a change made by one is animated in the same frame. refresh also sets the
// play label's colour afresh, and animate must put its alpha on top.
void SongPicker::update() {
    pick();
    animate();
}

// Only keys are read here; taps arrive through the buttons made in buildView. Enter and Space in
// the same frame still play once.
void SongPicker::pick() {
    const engine::Input& in = scene().input();
    if (in.keyDown(Key::Left)) stepSong(-1);
    if (in.keyDown(Key::Right)) stepSong(+1);
    if (in.keyDown(Key::Up)) stepMode(-1);
    if (in.keyDown(Key::Down)) stepMode(+1);
    if (in.keyDown(Key::Enter) || in.keyDown(Key::Space)) play();
}

// Must run after each change of index_ or mode_, or the controls keep showing the old choice. With
// no row, the title is empty and the song counts as not locked.
void SongPicker::refresh() {
    std::shared_ptr<SongDataModel> row = selectedSong();
    const bool locked = row && !row->isUnlock();
    if (songText) {
        songText->text = row ? std::to_string(row->level) + ". " + row->name : "";
        songText->color = Color::rgb(locked ? LOCKED_COLOUR : SONG_COLOUR);
    }
    if (modeText) modeText->text = modeLabel(mode_);
    if (modePill) modePill->color = modeColour(mode_);
    if (playText) {
        playText->text = locked ? "Locked" : "Tap to play";
        playText->color = Color::rgb(locked ? 0xc9b8ff : PLAY_COLOUR);
        // The padlock sits left of the word, so the pair is centred together.
        playText->object().transform.localPosition.x = locked ? 30.0f : 0.0f;
    }
    // animate reads this state back to decide whether the play label breathes.
    if (lockMark) lockMark->setActive(locked);
}

// The breathing label's alpha swings between 0.6 and 1.0 once every 1.6 seconds. All movement is
// worked out from the clock and two time stamps, so the frame rate does not change its speed.
void SongPicker::animate() {
    const double now = time().time;
    // "Tap to play" breathes; a locked song's label stays still.
    if (playText && lockMark && !lockMark->activeInHierarchy())
        playText->color.a = 0.8f + 0.2f * std::sin(TWO_PI * static_cast<float>(now) / 1.6f);
    // A new song's title pops in slightly large and settles.
    if (songText) {
        // A negative stamp means no change yet; 1 second is past the pop's 0.2, so the title rests
        // at scale 1. Right after a change the scale is 1.12, after 0.1 seconds 1.06.
        const float since = songChangedAt_ < 0 ? 1.0f : static_cast<float>(now - songChangedAt_);
        const float k = 1.0f + 0.12f * std::max(0.0f, 1.0f - since / 0.2f);
        songText->object().transform.localScale = {k, k, 1};
    }
    // The padlock shakes when a locked song is asked for.
    if (lockMark) {
        const float since = shakeAt_ < 0 ? 1.0f : static_cast<float>(now - shakeAt_);
        // The swing starts at 14 units, is 7 after 0.2 seconds and gone after 0.4, with nine
        // swings a second.
        const float amp = 14.0f * std::max(0.0f, 1.0f - since / 0.4f);
        // -118 is the padlock's place in buildView and must change together with it. The sine is 0
        // at the start, so the shake begins without a jump.
        lockMark->transform.localPosition.x = -118.0f + amp * std::sin(TWO_PI * since * 9.0f);
    }
}

} // namespace app
