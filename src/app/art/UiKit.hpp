#pragma once
// Small builders for the menu's and the play screen's UI, laid out in the canvas's 1080 x 1920
// reference units: rects, panels, labels and buttons with one look, so every screen reads alike.
#include <functional>
#include <string>

#include "engine/Math.hpp"
#include "engine/render/Shape.hpp"

namespace engine {
class Button;
class Object;
class Text;
class UIImage;
} // namespace engine

namespace ui {

// The game's UI colours.
namespace palette {
constexpr unsigned NIGHT = 0x0c0a1c;  // panels and dark text
constexpr unsigned VIOLET = 0x6a2fd0; // outlines and primary buttons
constexpr unsigned LILAC = 0xc9b8ff;  // secondary text
constexpr unsigned GOLD = 0xffc94d;   // stars, rewards, music notes
constexpr unsigned AQUA = 0x35d0ff;   // diamonds, progress
constexpr unsigned CORAL = 0xff5a7e;  // warnings, hearts
constexpr unsigned WHITE = 0xffffff;
} // namespace palette

// An element of `size` at `pos` (offset of its centre from the parent's centre, or from `anchor`).
engine::Object& element(engine::Object& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                        engine::Vec2 anchor = {0.5f, 0.5f});
// An element filling its parent, less `inset` on every side.
engine::Object& stretched(engine::Object& parent, const std::string& name, float inset = 0.0f);
engine::UIImage& image(engine::Object& parent, const std::string& name, engine::ShapeKind kind, engine::Vec2 pos,
                       engine::Vec2 size, engine::Color color);
// A rounded panel with a faint edge.
engine::Object& panel(engine::Object& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                      engine::Color fill = engine::Color::rgb(palette::NIGHT, 0.92f));
engine::Text& label(engine::Object& parent, const std::string& name, const std::string& text, float fontSize,
                    engine::Color color, engine::Vec2 pos, engine::Vec2 size);
// A pill button with a caption; its Button component calls `onClick`.
engine::Object& button(engine::Object& parent, const std::string& name, const std::string& caption, engine::Vec2 pos,
                       engine::Vec2 size, engine::Color fill, std::function<void()> onClick,
                       engine::Color captionColor = engine::Color::rgb(palette::WHITE));
// Keeps taps from reaching whatever lies under `object`'s rect (a modal panel or an overlay).
void blockTaps(engine::Object& object);
// A canvas of its own drawn at `order` over the screens, with a "Dim" that darkens what lies
// under it by `dim` (alpha) and keeps taps from reaching it: the ground of a dialog.
engine::Object& modalCanvas(engine::Object& parent, const std::string& name, int order, float dim = 0.65f);
// The panel of a dialog: opaque, so the list under it does not show through its text.
engine::Object& modalPanel(engine::Object& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size);

} // namespace ui
