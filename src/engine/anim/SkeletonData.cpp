/*
 * Reads skeletons from JSON into bones, slots and animation clips, and samples timelines during
 * playback. Loading goes from file text to a parsed document to typed helpers that check each
 * value and throw on the first bad one; fromJson turns that into a log line and a null result, so
 * no half-read skeleton gets out. Bones are read first because slots and animations refer to them
 * by name and are stored with indices. The checks on bone order and key order are relied on later
 * by posing and sampling.
 */
#include "engine/anim/SkeletonData.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "engine/Files.hpp"
#include "engine/Log.hpp"

namespace engine {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Carries a message about bad content up to fromJson, which catches it and adds the source name.
struct BadSkeleton : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn lets functions such as shapeNamed end in a call to it without returning a value.
[[noreturn]] void fail(const std::string& why) { throw BadSkeleton(why); }

// The member `key` of `o`, or none.
std::optional<element> member(const object& o, const char* key) {
    // A member whose value is JSON null still counts as present, so the typed readers reject it
    // instead of using a default.
    element v;
    if (o.at_key(key).get(v) != simdjson::SUCCESS) return std::nullopt;
    return v;
}

// The float `v` holds; `what()` names it, and is called only when it is not one: a skeleton
// holds thousands of numbers.
template <class Name>
float numberOf(const element& v, const Name& what) {
    double d = 0;
    // Whole numbers are accepted too; get_double converts them.
    if (!v.is_number() || v.get_double().get(d) != simdjson::SUCCESS) fail(what() + " is not a number");
    const auto f = static_cast<float>(d);
    // Checked after narrowing, because a valid double such as 1e39 is beyond the range of a float.
    if (!std::isfinite(f)) fail(what() + " is not finite");
    return f;
}

// The fallback covers only a missing member; a member of the wrong type throws.
float number(const object& o, const char* key, float fallback, const std::string& where) {
    const auto v = member(o, key);
    return v ? numberOf(*v, [&] { return where + ": \"" + key + "\""; }) : fallback;
}

std::string text(const object& o, const char* key, const std::string& where, bool required) {
    const auto v = member(o, key);
    if (!v) {
        if (required) fail(where + ": \"" + key + "\" is missing");
        // An optional member that is missing reads the same as an empty string, and callers treat
        // both alike.
        return {};
    }
    std::string_view sv;
    if (v->get_string().get(sv) != simdjson::SUCCESS) fail(where + ": \"" + key + "\" is not a string");
    return std::string(sv);
}

// The result refers into the parser's document and copies nothing, so it must not outlive the
// parser.
object objectOf(const element& v, const std::string& why) {
    object o;
    if (v.get_object().get(o) != simdjson::SUCCESS) fail(why);
    return o;
}

array arrayOf(const element& v, const std::string& why) {
    array a;
    if (v.get_array().get(a) != simdjson::SUCCESS) fail(why);
    return a;
}

// An object's members in key order, as the skeleton's animations and tracks have always been read.
std::vector<std::pair<std::string_view, element>> sortedMembers(const object& o) {
    // The keys are views into the parsed document. The stable sort leaves members with equal keys
    // in file order.
    std::vector<std::pair<std::string_view, element>> fields;
    for (auto field : o) fields.emplace_back(field.key, field.value);
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return fields;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#ff8000" gives 1, 128 / 255 (about 0.5), 0 and an alpha of 1, since the fourth channel keeps
// its initial value unless the string has eight digits.
Color colour(const element& v, const std::string& where) {
    std::string_view sv;
    if (v.get_string().get(sv) != simdjson::SUCCESS)
        fail(where + ": a colour is a string \"#rrggbb\" or \"#rrggbbaa\"");
    const std::string s(sv);
    if (s.size() != 7 && s.size() != 9) fail(where + ": bad colour \"" + s + "\"");
    if (s[0] != '#') fail(where + ": bad colour \"" + s + "\"");
    float ch[4] = {1, 1, 1, 1};
    // Seven characters give three rounds and nine give four; the length check above keeps both
    // digits of each pair inside the string.
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) fail(where + ": bad colour \"" + s + "\"");
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

// The match is exact, including case, and an unknown name rejects the whole skeleton.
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

// Builds one property's keys for one bone. The result has at least one key and its times never
// decrease; parse() reads the last key without checking, and sample() searches by time.
BoneTimeline timeline(const element& keysValue, int bone, BoneProperty prop, const std::string& where) {
    array keys;
    if (keysValue.get_array().get(keys) != simdjson::SUCCESS || keys.size() == 0)
        fail(where + ": keys must be a non-empty array");
    // The count excludes the time, so a rotate key has 2 or 3 parts and a translate or scale key
    // has 3 or 4.
    const std::size_t values = prop == BoneProperty::Rotate ? 1 : 2;
    BoneTimeline tl{bone, prop, {}};
    tl.keys.reserve(keys.size());
    std::size_t i = 0;
    for (element k : keys) {
        // Named only when a key is wrong.
        const auto at = [&] { return where + " key " + std::to_string(i); };
        array parts;
        if (k.get_array().get(parts) != simdjson::SUCCESS || parts.size() < 1 + values || parts.size() > 2 + values)
            fail(at() + ": a key is [time, " + (values == 1 ? "angle" : "x, y") + "] with an optional curve");
        float field[3] = {0, 0, 0};
        std::size_t j = 0;
        std::string_view curve;
        bool hasCurve = false;
        for (element part : parts) {
            // Index 0 is the time, so the numbers run up to and including `values`. In the
            // translate key [0.5, 10, 20, "stepped"], parts 0 to 2 are numbers and part 3 is the
            // curve.
            if (j <= values) {
                field[j] = numberOf(part, [&] { return at() + ": a value"; });
            } else if (part.get_string().get(curve) == simdjson::SUCCESS) {
                hasCurve = true;
            } else {
                fail(at() + ": the curve is \"linear\" or \"stepped\"");
            }
            ++j;
        }
        BoneKey key;
        key.time = field[0];
        key.x = field[1];
        // A rotation has no second value; apply() ignores y for it.
        key.y = values == 2 ? field[2] : 0.0f;
        // Without a curve the key keeps the default of BoneKey.
        if (hasCurve) {
            if (curve == "linear")
                key.curve = KeyCurve::Linear;
            else if (curve == "stepped")
                key.curve = KeyCurve::Stepped;
            else
                fail(at() + ": the curve is \"linear\" or \"stepped\"");
        }
        if (key.time < 0) fail(at() + ": negative time");
        // Equal times pass, which allows a sudden jump between two keys at one moment.
        if (!tl.keys.empty() && key.time < tl.keys.back().time) fail(at() + ": keys out of time order");
        tl.keys.push_back(key);
        ++i;
    }
    return tl;
}

// Throws on the first fault and returns only a complete skeleton. All names are copied into
// strings, so the result does not depend on the parsed document.
std::shared_ptr<SkeletonData> parse(const element& root, const std::string& source) {
    const object doc = objectOf(root, "not a JSON object");
    auto data = std::make_shared<SkeletonData>();
    data->name = text(doc, "name", "skeleton", false);
    if (data->name.empty()) data->name = source;

    const auto bonesValue = member(doc, "bones");
    array bones;
    if (!bonesValue || bonesValue->get_array().get(bones) != simdjson::SUCCESS || bones.size() == 0)
        fail("\"bones\" must be a non-empty array");
    std::size_t i = 0;
    for (element bv : bones) {
        // Errors name the bone by index until its own name has been read, and by name after that.
        std::string where = "bone " + std::to_string(i++);
        const object b = objectOf(bv, where + ": not an object");
        BoneData bd;
        bd.name = text(b, "name", where, true);
        where = "bone \"" + bd.name + "\"";
        // findBone returns the first match, so a second bone of the same name could never be
        // reached.
        if (data->findBone(bd.name) >= 0) fail(where + ": defined twice");
        std::string parent = text(b, "parent", where, false);
        if (!parent.empty()) {
            // Only bones already stored can be found, so a parent precedes its children, and a
            // bone cannot be its own ancestor. computePose depends on this to chain matrices in a
            // single pass.
            bd.parent = data->findBone(parent);
            if (bd.parent < 0) fail(where + ": parent \"" + parent + "\" is not an earlier bone");
        }
        bd.x = number(b, "x", 0, where);
        bd.y = number(b, "y", 0, where);
        bd.rotation = number(b, "rotation", 0, where);
        // "scale" is the default for both axes, and each axis can override it: scale 2 with scaleY
        // 3 gives 2 and 3.
        float s = number(b, "scale", 1, where);
        bd.scaleX = number(b, "scaleX", s, where);
        bd.scaleY = number(b, "scaleY", s, where);
        data->bones.push_back(std::move(bd));
    }

    if (const auto slotsValue = member(doc, "slots")) {
        const array slots = arrayOf(*slotsValue, "\"slots\" must be an array");
        i = 0;
        for (element sv : slots) {
            std::string where = "slot " + std::to_string(i++);
            const object s = objectOf(sv, where + ": not an object");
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
            if (auto c = member(s, "color")) sd.color = colour(*c, where);
            // The presence of "colorTop" alone is what switches the gradient on.
            if (auto c = member(s, "colorTop")) {
                sd.colorTop = colour(*c, where);
                sd.gradient = true;
            }
            // Read after both colours because it replaces their alpha rather than multiplying it:
            // "#ffffff80" with alpha 1 ends fully opaque. Values outside 0 to 1 are clamped, not
            // rejected.
            if (member(s, "alpha")) {
                float a = std::clamp(number(s, "alpha", 1, where), 0.0f, 1.0f);
                sd.color.a = a;
                sd.colorTop.a = a;
            }
            sd.corner = number(s, "corner", sd.corner, where);
            sd.thickness = number(s, "thickness", sd.thickness, where);
            sd.starInner = number(s, "starInner", sd.starInner, where);
            if (member(s, "direction")) sd.direction = directionNamed(text(s, "direction", where, true), where);
            if (auto z = member(s, "z")) {
                std::int64_t zi = 0;
                // A number written as 2.0 is parsed as a double and is refused. An unsigned value
                // too large for int64 passes the type test but fails the conversion.
                if (!(z->is_int64() || z->is_uint64()) || z->get_int64().get(zi) != simdjson::SUCCESS)
                    fail(where + ": \"z\" is not an integer");
                sd.z = static_cast<int>(zi);
            }
            data->slots.push_back(std::move(sd));
        }
    }

    if (const auto animsValue = member(doc, "animations")) {
        const object anims = objectOf(*animsValue, "\"animations\" must be an object of named animations");
        for (const auto& [animName, av] : sortedMembers(anims)) {
            const std::string where = "animation \"" + std::string(animName) + "\"";
            const object a = objectOf(av, where + ": not an object");
            SkeletonClip clip;
            clip.name = std::string(animName);
            // Latest key time over all timelines of this clip, used when no duration is given.
            float lastKey = 0;
            // Optional: an animation without it is kept as a clip with no timelines, which leaves
            // the bones as they are.
            if (const auto tracksValue = member(a, "bones")) {
                const object tracks =
                    objectOf(*tracksValue, where + ": \"bones\" must be an object keyed by bone name");
                for (const auto& [boneName, pv] : sortedMembers(tracks)) {
                    const std::string bw = where + " bone \"" + std::string(boneName) + "\"";
                    int bone = data->findBone(std::string(boneName));
                    if (bone < 0) fail(bw + ": unknown bone");
                    const object props = objectOf(pv, bw + ": not an object");
                    for (const auto& [propName, keys] : sortedMembers(props)) {
                        BoneProperty p;
                        if (propName == "rotate")
                            p = BoneProperty::Rotate;
                        else if (propName == "translate")
                            p = BoneProperty::Translate;
                        else if (propName == "scale")
                            p = BoneProperty::Scale;
                        else
                            fail(bw + ": unknown property \"" + std::string(propName) + "\"");
                        clip.timelines.push_back(timeline(keys, bone, p, bw + " " + std::string(propName)));
                        lastKey = std::max(lastKey, clip.timelines.back().keys.back().time);
                    }
                }
            }
            // An explicit duration may differ from the last key. With keys up to 1 and a duration
            // of 1.5, a loop holds the last pose for half a second before it wraps; a shorter
            // duration cuts the later keys off.
            clip.duration = number(a, "duration", lastKey, where);
            if (clip.duration < 0) fail(where + ": negative duration");
            data->animations.push_back(std::move(clip));
        }
    }
    return data;
}

} // namespace

// Holds the first value before the first key and the last value after the last key. With no keys
// the outputs are left untouched, so the caller must initialise them.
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
    // Finds the first key later than t. The returns above guarantee that it is neither the first
    // key nor the end, so next - 1 is valid. With keys at 0, 1 and 2 and t = 1, `a` is the key at
    // 1 and `b` the key at 2.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const BoneKey& k) { return v < k.time; });
    const BoneKey& b = *next;
    const BoneKey& a = *(next - 1);
    // The curve of the earlier key governs the span up to the next one, so a stepped key holds its
    // value until then.
    if (a.curve == KeyCurve::Stepped || b.time <= a.time) {
        outX = a.x;
        outY = a.y;
        return;
    }
    // Between keys at 1 and 3, t = 1.5 gives u = 0.25, a quarter of the way from a to b.
    const float u = (t - a.time) / (b.time - a.time);
    outX = lerp(a.x, b.x, u);
    outY = lerp(a.y, b.y, u);
}

// A linear scan by name. While parsing it sees just the bones read so far, which the parent check
// uses.
int SkeletonData::findBone(const std::string& boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == boneName) return static_cast<int>(i);
    return -1;
}

// The pointer refers into `animations`, so it lasts only as long as this data and that vector stay
// unchanged.
const SkeletonClip* SkeletonData::findAnimation(const std::string& animationName) const {
    for (const SkeletonClip& a : animations)
        if (a.name == animationName) return &a;
    return nullptr;
}

std::shared_ptr<const SkeletonData> SkeletonData::fromJson(const std::string& text, const std::string& source) {
    // simdjson: the skeletons are read at start-up, all of them for a song, and it reads them about
    // twenty times faster than a tree of maps did.
    simdjson::dom::parser parser;
    // Elements refer to memory owned by the parser, which therefore has to live until parse() has
    // returned.
    element doc;
    if (parser.parse(text).get(doc) != simdjson::SUCCESS) {
        Log::error("skeleton " + source + ": not valid JSON");
        return nullptr;
    }
    try {
        // Any standard exception ends as a log line and a null result, so callers have to test the
        // pointer.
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
    // The path serves as the source in error messages and as the skeleton's name when the JSON
    // gives none.
    return fromJson(*text, path);
}

} // namespace engine
