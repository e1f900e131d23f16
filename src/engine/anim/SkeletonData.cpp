#include "engine/anim/SkeletonData.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Files.hpp"
#include "engine/Log.hpp"

namespace engine {

using nlohmann::json;

namespace {

struct BadSkeleton : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& why) { throw BadSkeleton(why); }

float number(const json& o, const char* key, float fallback, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number()) fail(where + ": \"" + key + "\" is not a number");
    float v = it->get<float>();
    if (!std::isfinite(v)) fail(where + ": \"" + key + "\" is not finite");
    return v;
}

std::string text(const json& o, const char* key, const std::string& where, bool required) {
    auto it = o.find(key);
    if (it == o.end()) {
        if (required) fail(where + ": \"" + key + "\" is missing");
        return {};
    }
    if (!it->is_string()) fail(where + ": \"" + key + "\" is not a string");
    return it->get<std::string>();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Color colour(const json& v, const std::string& where) {
    if (!v.is_string()) fail(where + ": a colour is a string \"#rrggbb\" or \"#rrggbbaa\"");
    const std::string s = v.get<std::string>();
    if (s.size() != 7 && s.size() != 9) fail(where + ": bad colour \"" + s + "\"");
    if (s[0] != '#') fail(where + ": bad colour \"" + s + "\"");
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) fail(where + ": bad colour \"" + s + "\"");
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

SlotShape shapeNamed(const std::string& s, const std::string& where) {
    static const std::pair<const char*, SlotShape> NAMES[] = {
        {"ellipse", SlotShape::Ellipse}, {"box", SlotShape::Box},           {"roundedBox", SlotShape::RoundedBox},
        {"capsule", SlotShape::Capsule}, {"triangle", SlotShape::Triangle}, {"star", SlotShape::Star},
        {"heart", SlotShape::Heart},     {"ring", SlotShape::Ring}};
    for (auto& [name, shape] : NAMES)
        if (s == name) return shape;
    fail(where + ": unknown shape \"" + s + "\"");
}

Direction directionNamed(const std::string& s, const std::string& where) {
    if (s == "up") return Direction::Up;
    if (s == "down") return Direction::Down;
    if (s == "left") return Direction::Left;
    if (s == "right") return Direction::Right;
    fail(where + ": unknown direction \"" + s + "\"");
}

BoneTimeline timeline(const json& keys, int bone, BoneProperty prop, const std::string& where) {
    if (!keys.is_array() || keys.empty()) fail(where + ": keys must be a non-empty array");
    const std::size_t values = prop == BoneProperty::Rotate ? 1 : 2;
    BoneTimeline tl{bone, prop, {}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const json& k = keys[i];
        const std::string at = where + " key " + std::to_string(i);
        if (!k.is_array() || k.size() < 1 + values || k.size() > 2 + values)
            fail(at + ": a key is [time, " + (values == 1 ? "angle" : "x, y") + "] with an optional curve");
        for (std::size_t j = 0; j <= values; ++j)
            if (!k[j].is_number()) fail(at + ": not a number");
        BoneKey key;
        key.time = k[0].get<float>();
        key.x = k[1].get<float>();
        key.y = values == 2 ? k[2].get<float>() : 0.0f;
        if (!std::isfinite(key.time) || !std::isfinite(key.x) || !std::isfinite(key.y)) fail(at + ": not finite");
        if (k.size() == 2 + values) {
            const json& c = k[1 + values];
            if (c == "linear")
                key.curve = KeyCurve::Linear;
            else if (c == "stepped")
                key.curve = KeyCurve::Stepped;
            else
                fail(at + ": the curve is \"linear\" or \"stepped\"");
        }
        if (key.time < 0) fail(at + ": negative time");
        if (!tl.keys.empty() && key.time < tl.keys.back().time) fail(at + ": keys out of time order");
        tl.keys.push_back(key);
    }
    return tl;
}

std::shared_ptr<SkeletonData> parse(const json& doc, const std::string& source) {
    if (!doc.is_object()) fail("not a JSON object");
    auto data = std::make_shared<SkeletonData>();
    data->name = text(doc, "name", "skeleton", false);
    if (data->name.empty()) data->name = source;

    auto bones = doc.find("bones");
    if (bones == doc.end() || !bones->is_array() || bones->empty()) fail("\"bones\" must be a non-empty array");
    for (std::size_t i = 0; i < bones->size(); ++i) {
        const json& b = (*bones)[i];
        std::string where = "bone " + std::to_string(i);
        if (!b.is_object()) fail(where + ": not an object");
        BoneData bd;
        bd.name = text(b, "name", where, true);
        where = "bone \"" + bd.name + "\"";
        if (data->findBone(bd.name) >= 0) fail(where + ": defined twice");
        std::string parent = text(b, "parent", where, false);
        if (!parent.empty()) {
            bd.parent = data->findBone(parent);
            if (bd.parent < 0) fail(where + ": parent \"" + parent + "\" is not an earlier bone");
        }
        bd.x = number(b, "x", 0, where);
        bd.y = number(b, "y", 0, where);
        bd.rotation = number(b, "rotation", 0, where);
        float s = number(b, "scale", 1, where);
        bd.scaleX = number(b, "scaleX", s, where);
        bd.scaleY = number(b, "scaleY", s, where);
        data->bones.push_back(std::move(bd));
    }

    if (auto slots = doc.find("slots"); slots != doc.end()) {
        if (!slots->is_array()) fail("\"slots\" must be an array");
        for (std::size_t i = 0; i < slots->size(); ++i) {
            const json& s = (*slots)[i];
            std::string where = "slot " + std::to_string(i);
            if (!s.is_object()) fail(where + ": not an object");
            SlotData sd;
            sd.name = text(s, "name", where, true);
            where = "slot \"" + sd.name + "\"";
            std::string bone = text(s, "bone", where, true);
            sd.bone = data->findBone(bone);
            if (sd.bone < 0) fail(where + ": unknown bone \"" + bone + "\"");
            sd.shape = shapeNamed(text(s, "shape", where, true), where);
            sd.width = number(s, "width", 1, where);
            sd.height = number(s, "height", 1, where);
            if (sd.width < 0 || sd.height < 0) fail(where + ": negative size");
            sd.x = number(s, "x", 0, where);
            sd.y = number(s, "y", 0, where);
            sd.rotation = number(s, "rotation", 0, where);
            if (auto c = s.find("color"); c != s.end()) sd.color = colour(*c, where);
            if (auto c = s.find("colorTop"); c != s.end()) {
                sd.colorTop = colour(*c, where);
                sd.gradient = true;
            }
            if (s.contains("alpha")) {
                float a = std::clamp(number(s, "alpha", 1, where), 0.0f, 1.0f);
                sd.color.a = a;
                sd.colorTop.a = a;
            }
            sd.corner = number(s, "corner", sd.corner, where);
            sd.thickness = number(s, "thickness", sd.thickness, where);
            sd.starInner = number(s, "starInner", sd.starInner, where);
            if (s.contains("direction")) sd.direction = directionNamed(text(s, "direction", where, true), where);
            if (auto z = s.find("z"); z != s.end()) {
                if (!z->is_number_integer()) fail(where + ": \"z\" is not an integer");
                sd.z = z->get<int>();
            }
            data->slots.push_back(std::move(sd));
        }
    }

    if (auto anims = doc.find("animations"); anims != doc.end()) {
        if (!anims->is_object()) fail("\"animations\" must be an object of named animations");
        for (auto& [animName, a] : anims->items()) {
            const std::string where = "animation \"" + animName + "\"";
            if (!a.is_object()) fail(where + ": not an object");
            SkeletonClip clip;
            clip.name = animName;
            float lastKey = 0;
            if (auto tracks = a.find("bones"); tracks != a.end()) {
                if (!tracks->is_object()) fail(where + ": \"bones\" must be an object keyed by bone name");
                for (auto& [boneName, props] : tracks->items()) {
                    const std::string bw = where + " bone \"" + boneName + "\"";
                    int bone = data->findBone(boneName);
                    if (bone < 0) fail(bw + ": unknown bone");
                    if (!props.is_object()) fail(bw + ": not an object");
                    for (auto& [propName, keys] : props.items()) {
                        BoneProperty p;
                        if (propName == "rotate")
                            p = BoneProperty::Rotate;
                        else if (propName == "translate")
                            p = BoneProperty::Translate;
                        else if (propName == "scale")
                            p = BoneProperty::Scale;
                        else
                            fail(bw + ": unknown property \"" + propName + "\"");
                        clip.timelines.push_back(timeline(keys, bone, p, bw + " " + propName));
                        lastKey = std::max(lastKey, clip.timelines.back().keys.back().time);
                    }
                }
            }
            clip.duration = number(a, "duration", lastKey, where);
            if (clip.duration < 0) fail(where + ": negative duration");
            data->animations.push_back(std::move(clip));
        }
    }
    return data;
}

} // namespace

void BoneTimeline::sample(float t, float& outX, float& outY) const {
    if (keys.empty()) return;
    if (t <= keys.front().time) {
        outX = keys.front().x;
        outY = keys.front().y;
        return;
    }
    if (t >= keys.back().time) {
        outX = keys.back().x;
        outY = keys.back().y;
        return;
    }
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const BoneKey& k) { return v < k.time; });
    const BoneKey& b = *next;
    const BoneKey& a = *(next - 1);
    if (a.curve == KeyCurve::Stepped || b.time <= a.time) {
        outX = a.x;
        outY = a.y;
        return;
    }
    const float u = (t - a.time) / (b.time - a.time);
    outX = lerp(a.x, b.x, u);
    outY = lerp(a.y, b.y, u);
}

int SkeletonData::findBone(const std::string& boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == boneName) return static_cast<int>(i);
    return -1;
}

const SkeletonClip* SkeletonData::findAnimation(const std::string& animationName) const {
    for (const SkeletonClip& a : animations)
        if (a.name == animationName) return &a;
    return nullptr;
}

std::shared_ptr<const SkeletonData> SkeletonData::fromJson(const std::string& text, const std::string& source) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        Log::error("skeleton " + source + ": not valid JSON");
        return nullptr;
    }
    try {
        return parse(doc, source);
    } catch (const std::exception& e) {
        Log::error("skeleton " + source + ": " + e.what());
        return nullptr;
    }
}

std::shared_ptr<const SkeletonData> SkeletonData::load(const std::string& path) {
    auto text = Files::readText(path);
    if (!text) {
        Log::error("skeleton " + path + ": cannot read the file");
        return nullptr;
    }
    return fromJson(*text, path);
}

} // namespace engine
