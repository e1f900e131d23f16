/*
 * Puts together UI objects from engine components, each as a new child of the given parent.
 * Fixed-size pieces go through element, which sets size, anchor and position; layers that fill
 * their parent go through stretched. The modal pieces build on these: modalPanel is a panel that
 * also carries a button, and modalCanvas is a canvas with a dimming layer. Callers add content to
 * the returned object, or style the component that image and label return.
 */
#include "app/art/UiKit.hpp"

#include "engine/Object.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIImage.hpp"

namespace ui {

using engine::Color;
using engine::Object;
using engine::Vec2;

Object& element(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor) {
    Object& o = parent.createChild(name);
    auto& rt = o.add<engine::RectTransform>(size);
    rt.setAnchor(anchor);
    o.transform.localPosition = {pos.x, pos.y, 0.0f};
    return o;
}

Object& stretched(Object& parent, const std::string& name, float inset) {
    Object& o = parent.createChild(name);
    o.add<engine::RectTransform>().stretch(inset);
    return o;
}

engine::UIImage& image(Object& parent, const std::string& name, engine::ShapeKind kind, Vec2 pos, Vec2 size,
                       Color color) {
    Object& o = element(parent, name, pos, size);
    return o.add<engine::UIImage>(color, kind);
}

Object& panel(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Color fill) {
    Object& o = element(parent, name, pos, size);
    auto& edge = o.add<engine::UIImage>(Color::rgb(0xb07aff, 0.35f), engine::ShapeKind::RoundedRect);
    edge.shape.cornerRadius = 48.0f;
    // The fill is inset by 4, leaving the edge image visible as a rim; its radius is 48 - 4 = 44,
    // so both corners curve round the same centre.
    Object& body = stretched(o, "Body", 4.0f);
    auto& fillImage = body.add<engine::UIImage>(fill, engine::ShapeKind::RoundedRect);
    fillImage.shape.cornerRadius = 44.0f;
    return o;
}

engine::Text& label(Object& parent, const std::string& name, const std::string& text, float fontSize, Color color,
                    Vec2 pos, Vec2 size) {
    Object& o = element(parent, name, pos, size);
    auto& t = o.add<engine::Text>(text, fontSize, color);
    t.alignment = engine::TextAlign::Center;
    return t;
}

Object& button(Object& parent, const std::string& name, const std::string& caption, Vec2 pos, Vec2 size, Color fill,
               std::function<void()> onClick, Color captionColor) {
    Object& o = element(parent, name, pos, size);
    auto& pill = o.add<engine::UIImage>(fill, engine::ShapeKind::RoundedRect);
    // Half the height rounds the ends fully: a button 100 high gets a radius of 50, and a caption
    // of size 42.
    pill.shape.cornerRadius = size.y * 0.5f;
    o.add<engine::Button>(std::move(onClick));
    engine::Text& t = label(o, "Label", caption, size.y * 0.42f, captionColor, {0, 0}, size);
    t.bold = true;
    return o;
}

// The button has no action; it is there only to take the taps.
void blockTaps(Object& object) { object.add<engine::Button>(); }

Object& modalCanvas(Object& parent, const std::string& name, int order, float dim) {
    Object& o = parent.createChild(name);
    o.add<engine::Canvas>().sortingOrder = order;
    // Created before the caller adds anything, so the dimming layer is the canvas's first child.
    Object& shade = stretched(o, "Dim");
    shade.add<engine::UIImage>(Color::rgb(0x000000, dim));
    blockTaps(shade);
    return o;
}

Object& modalPanel(Object& parent, const std::string& name, Vec2 pos, Vec2 size) {
    Object& p = panel(parent, name, pos, size, Color::rgb(palette::NIGHT));
    blockTaps(p);
    return p;
}

} // namespace ui
