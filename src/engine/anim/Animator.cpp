/*
 * Plays keyframed clips on an object and its descendants as a state machine driven by bool
 * parameters. bind() turns curve paths into targets and reads rest values, resolveLinks() turns
 * transition names into indices, and both run again lazily after something is added. Each frame
 * advance() takes at most one parameter transition, moves the clock, samples the clip, then takes
 * at most one exit transition. enter() and sample() index the per-state lists that bind() fills,
 * so every route into them binds first.
 */
#include "engine/anim/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Tintable.hpp"

namespace engine {

namespace {

// The name getters return references, so "no state" needs a string that outlives the call.
const std::string NO_STATE;

// Reads the rest value in the same float form that write() takes back: the active flag becomes 1
// or 0, either side of write()'s 0.5 threshold. Alpha without a Tintable reads as 1, and write()
// then ignores it.
float readProperty(Object& o, Tintable* tint, AnimProperty p) {
    Transform& t = o.transform;
    switch (p) {
    case AnimProperty::PositionX:
        return t.localPosition.x;
    case AnimProperty::PositionY:
        return t.localPosition.y;
    case AnimProperty::PositionZ:
        return t.localPosition.z;
    case AnimProperty::ScaleX:
        return t.localScale.x;
    case AnimProperty::ScaleY:
        return t.localScale.y;
    case AnimProperty::ScaleZ:
        return t.localScale.z;
    case AnimProperty::Rotation:
        return t.localRotation;
    case AnimProperty::Alpha:
        return tint ? tint->alpha() : 1.0f;
    case AnimProperty::Active:
        return o.activeSelf() ? 1.0f : 0.0f;
    }
    return 0.0f;
}

} // namespace

// Adding a name again replaces that state in its slot, so indices held in defaultState_ and
// current_ keep meaning the same state. The returned reference points into states_ and can dangle
// once another new state is added.
AnimatorState& Animator::addState(const std::string& name, AnimationClip clip, float stateSpeed) {
    int i = findState(name);
    if (i < 0) {
        states_.push_back({name, std::move(clip), stateSpeed});
        i = static_cast<int>(states_.size()) - 1;
    } else {
        states_[static_cast<std::size_t>(i)] = {name, std::move(clip), stateSpeed};
    }
    if (defaultState_ < 0) defaultState_ = i;
    bound_ = false; // the new curves need targets
    linksResolved_ = false;
    return states_[static_cast<std::size_t>(i)];
}

void Animator::setDefaultState(const std::string& name) {
    int i = findState(name);
    if (i < 0) {
        Log::warn("animator on " + object().name + ": no state " + name + " to make the default");
        return;
    }
    defaultState_ = i;
}

const std::string& Animator::defaultStateName() const {
    return defaultState_ < 0 ? NO_STATE : states_[static_cast<std::size_t>(defaultState_)].name;
}

bool Animator::hasState(const std::string& name) const { return findState(name) >= 0; }

void Animator::addTransition(const std::string& from, const std::string& to, const std::string& parameter,
                             bool whenTrue) {
    addTransition(AnimatorTransition{from, to, parameter, whenTrue, false});
}

void Animator::addExitTransition(const std::string& from, const std::string& to) {
    addTransition(AnimatorTransition{from, to, "", true, true});
}

void Animator::addTransition(const AnimatorTransition& transition) {
    // Declares the parameter only when it is unknown, because addBool() on a known one would reset
    // its value and default.
    if (!transition.parameter.empty() && !findParam(transition.parameter)) addBool(transition.parameter);
    transitions_.push_back(transition);
    linksResolved_ = false;
}

void Animator::addBool(const std::string& name, bool defaultValue) {
    if (Param* p = findParam(name)) {
        p->defaultValue = defaultValue;
        p->value = defaultValue;
        return;
    }
    params_.push_back({name, defaultValue, defaultValue});
    linksResolved_ = false;
}

void Animator::setBool(const std::string& name, bool value) {
    if (Param* p = findParam(name)) {
        p->value = value;
        return;
    }
    Log::warn("animator on " + object().name + ": no parameter " + name);
}

bool Animator::getBool(const std::string& name) const {
    const Param* p = findParam(name);
    return p && p->value;
}

// An unknown name passes the check and goes on to Play(), which logs it.
void Animator::play(const std::string& stateName) {
    int i = findState(stateName);
    if (i >= 0 && i == current_) return;
    Play(stateName, -1, 0.0f);
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (layer != -1 && layer != 0) {
        Log::warn("animator on " + object().name + ": no layer " + std::to_string(layer));
        return;
    }
    int i = findState(stateName);
    if (i < 0) {
        Log::warn("animator on " + object().name + ": no state " + stateName);
        return;
    }
    ensureBound();
    // Turns the fraction into seconds: 0.25 of a 2 s clip enters at 0.5 s. Negative input becomes
    // 0; values above 1 are left for sample() to clamp or wrap.
    enter(i, std::max(normalizedTime, 0.0f) * clipDuration(i));
}

void Animator::rebind() {
    // Calls bind() directly, not ensureBound(), so targets are looked up again even when nothing
    // was added.
    bind();
    for (Param& p : params_) p.value = p.defaultValue;
    current_ = -1;
    time_ = 0;
    if (defaultState_ >= 0) enter(defaultState_, 0.0f);
}

const std::string& Animator::currentStateName() const {
    return current_ < 0 ? NO_STATE : states_[static_cast<std::size_t>(current_)].name;
}

bool Animator::isInState(const std::string& name) const { return current_ >= 0 && currentStateName() == name; }

float Animator::normalizedTime() const {
    if (current_ < 0) return 0.0f;
    float d = clipDuration(current_);
    return d > 0 ? time_ / d : 1.0f;
}

void Animator::start() {
    ensureBound();
    // A state entered by play() before start() is kept; the default is only for an animator that
    // has none yet.
    if (current_ < 0 && defaultState_ >= 0) enter(defaultState_, 0.0f);
}

void Animator::update() { advance(time().deltaTime); }

void Animator::advance(float dt) {
    ensureBound();
    if (current_ < 0) {
        if (defaultState_ < 0) return;
        enter(defaultState_, 0.0f);
    }
    // Parameter transitions come before the clip advances, so a parameter set during the previous
    // frame shows in this one.
    if (const AnimatorTransition* t = findTransition(false)) enter(findState(t->to), 0.0f);

    const AnimatorState& s = states_[static_cast<std::size_t>(current_)];
    const float d = clipDuration(current_);
    const float before = time_;
    // Only dt is clamped here. time_ is not wrapped for looping clips, which is what lets
    // normalizedTime() count loops.
    time_ += std::max(dt, 0.0f) * speed * s.speed;
    bool ended;
    float overflow = 0.0f; // seconds past the end, carried into the state an exit transition enters
    if (!s.clip.loop) {
        // Stays true on every later frame because time_ is held at d, so an exit transition that
        // also tests a parameter can fire long after the end. With d = 0.5, going from 0.48 to
        // 0.53 s gives an overflow of 0.03 and leaves time_ at 0.5.
        ended = time_ >= d;
        overflow = std::max(time_ - d, 0.0f);
        time_ = std::min(time_, d);
    } else if (d > 0) {
        // True when this step crossed a loop boundary: with d = 0.5, going from 0.98 to 1.03 s
        // moves the floor from 1 to 2, and the overflow is 0.03. Several boundaries in one step
        // still count as one end.
        ended = std::floor(time_ / d) > std::floor(before / d);
        overflow = std::fmod(time_, d);
    } else {
        ended = true;
    }
    // Writes the end pose and runs onFrame before any exit transition, so a clip's last values are
    // applied even if the next state replaces them in the same frame.
    sample();
    if (!ended) return;
    if (const AnimatorTransition* t = findTransition(true)) {
        const int next = findState(t->to);
        // The carried time is capped at the next clip's length, so a long frame cannot skip past
        // the state it enters.
        enter(next, std::min(overflow, clipDuration(next)));
    }
}

int Animator::findState(const std::string& name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

Animator::Param* Animator::findParam(const std::string& name) {
    for (Param& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Param* Animator::findParam(const std::string& name) const {
    return const_cast<Animator*>(this)->findParam(name);
}

// Existing bindings are kept and only their targets refreshed, since reading rest values again
// would capture an animated pose. Curves of different states on the same path and property share
// one binding, and so one rest value.
void Animator::bind() {
    // Cleared, not replaced: rebinding a pooled object then reuses the lists' capacity.
    stateBindings_.resize(states_.size());
    for (auto& list : stateBindings_) list.clear();
    for (Binding& b : bindings_) {
        b.target = object().find(b.path);
        if (b.path.empty()) b.target = &object();
        b.tint = b.target ? b.target->get<Tintable>() : nullptr;
    }
    for (std::size_t s = 0; s < states_.size(); ++s) {
        for (const AnimationCurve& c : states_[s].clip.curves) {
            auto it = std::find_if(bindings_.begin(), bindings_.end(),
                                   [&](const Binding& b) { return b.path == c.path && b.property == c.property; });
            if (it == bindings_.end()) {
                Binding b{c.path, c.property, c.path.empty() ? &object() : object().find(c.path), nullptr, 0.0f};
                if (!b.target) {
                    Log::warn("animator on " + object().name + ": state " + states_[s].name + " animates " + c.path +
                              ", which does not exist");
                } else {
                    b.tint = b.target->get<Tintable>();
                    b.rest = readProperty(*b.target, b.tint, b.property);
                }
                // A binding without a target is stored too: it keeps the index list parallel to
                // the curves, and a later bind finds it and does not log the warning again.
                bindings_.push_back(std::move(b));
                // push_back may have reallocated bindings_, so the iterator is taken anew.
                it = bindings_.end() - 1;
            }
            stateBindings_[s].push_back(static_cast<int>(it - bindings_.begin()));
        }
    }
    animated_.assign(bindings_.size(), 0);
    resolveLinks(); // here, with the rest of what binding allocates, not in a later frame
    bound_ = true;
}

void Animator::ensureBound() {
    if (!bound_) bind();
}

// Makes `state` current at `seconds` and applies its pose at once, without waiting for the next
// advance().
void Animator::enter(int state, float seconds) {
    if (state < 0) return;
    current_ = state;
    time_ = seconds;
    std::fill(animated_.begin(), animated_.end(), 0);
    for (int b : stateBindings_[static_cast<std::size_t>(state)]) animated_[static_cast<std::size_t>(b)] = 1;
    // Rest values go first so that the clip's curves and onFrame, run by sample(), have the last
    // word.
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (!animated_[i]) write(bindings_[i], bindings_[i].rest);
    sample();
}

void Animator::sample() {
    const AnimatorState& s = states_[static_cast<std::size_t>(current_)];
    const float d = clipDuration(current_);
    // A looping clip wraps, so at exactly time_ = d it samples 0, not the last key; other clips
    // hold at d.
    const float t = s.clip.loop && d > 0 ? std::fmod(time_, d) : std::min(time_, d);
    const auto& ids = stateBindings_[static_cast<std::size_t>(current_)];
    // `ids` dates from the last bind, so it may be shorter than a curve list that has grown since.
    for (std::size_t i = 0; i < s.clip.curves.size() && i < ids.size(); ++i)
        write(bindings_[static_cast<std::size_t>(ids[i])], s.clip.curves[i].evaluate(t));
    if (s.clip.onFrame) s.clip.onFrame(object(), d > 0 ? t / d : 1.0f);
}

void Animator::write(Binding& b, float v) {
    // A missing or destroyed target is skipped, and the clip goes on driving its other targets.
    if (!b.target || b.target->isDestroyed()) return;
    Transform& t = b.target->transform;
    switch (b.property) {
    case AnimProperty::PositionX:
        t.localPosition.x = v;
        break;
    case AnimProperty::PositionY:
        t.localPosition.y = v;
        break;
    case AnimProperty::PositionZ:
        t.localPosition.z = v;
        break;
    case AnimProperty::ScaleX:
        t.localScale.x = v;
        break;
    case AnimProperty::ScaleY:
        t.localScale.y = v;
        break;
    case AnimProperty::ScaleZ:
        t.localScale.z = v;
        break;
    case AnimProperty::Rotation:
        t.localRotation = v;
        break;
    case AnimProperty::Alpha:
        if (b.tint) b.tint->setAlpha(v);
        break;
    case AnimProperty::Active:
        b.target->setActive(v > 0.5f);
        break;
    }
}

void Animator::resolveLinks() {
    links_.clear();
    links_.reserve(transitions_.size());
    for (const AnimatorTransition& t : transitions_) {
        Link l;
        // findState() returns -1 for an unknown name, the same value as Link::NEVER. As current_
        // is at least 0 when transitions are searched, such a link matches no state.
        if (!t.from.empty()) l.from = findState(t.from); // NEVER when there is no such state
        l.to = findState(t.to);
        if (!t.parameter.empty()) {
            if (const Param* p = findParam(t.parameter))
                l.param = static_cast<int>(p - params_.data());
            else
                l.to = Link::NEVER;
        }
        links_.push_back(l);
    }
    linksResolved_ = true;
}

// Returns the first match in the order the transitions were added, so earlier ones have priority.
// `clipEnded` selects which kind is searched: exit transitions or plain parameter ones.
const AnimatorTransition* Animator::findTransition(bool clipEnded) {
    if (!linksResolved_) resolveLinks();
    for (std::size_t i = 0; i < transitions_.size(); ++i) {
        const AnimatorTransition& t = transitions_[i];
        const Link& l = links_[i];
        if (t.atExit != clipEnded || l.to == Link::NEVER) continue;
        // An any-state link is skipped while its target is current; otherwise a parameter left
        // true would restart that state every frame.
        if (l.from == Link::ANY ? l.to == current_ : l.from != current_) continue;
        if (l.param >= 0 && params_[static_cast<std::size_t>(l.param)].value != t.whenTrue) continue;
        return &t;
    }
    return nullptr;
}

float Animator::clipDuration(int state) const {
    // A negative duration counts as 0, so callers only need to test d > 0 before dividing.
    return state < 0 ? 0.0f : std::max(states_[static_cast<std::size_t>(state)].clip.duration, 0.0f);
}

} // namespace engine
