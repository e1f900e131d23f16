#pragma once
// A small state machine of clips on an object: named states, a default state entered at start and
// on rebind(), bool parameters and transitions between states. States and transitions are added
// by templates in code, e.g.
//   auto& a = tail.add<Animator>();
//   a.addState("Idle");
//   a.addState("Glow", AnimationClip{}.key("Glow", AnimProperty::Alpha, 0, 0).key("Glow", AnimProperty::Alpha, 0.2f,
//   1)); a.addTransition("Idle", "Glow", "play", true); a.addTransition("Glow", "Idle", "play", false);
//
// Every property that some state animates has a rest value, read from the scene when the animator
// binds (first start, play or rebind). Entering a state writes the rest value of every property
// that state does not animate, so the default state is the rest pose even when its clip is empty.
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/anim/AnimationClip.hpp"

namespace engine {

class Tintable;

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1; // multiplies the frame time
};

struct AnimatorTransition {
    std::string from; // "" = from any state other than `to`
    std::string to;
    std::string parameter; // bool parameter tested; "" = none
    bool whenTrue = true;  // the value the parameter must have
    bool atExit = false;   // also wait until `from`'s clip has played to its end ("exit time")
};

class Animator : public Component {
public:
    float speed = 1; // multiplies every state's speed

    // The first state added is the default until setDefaultState names another.
    AnimatorState& addState(const std::string& name, AnimationClip clip = {}, float stateSpeed = 1);
    void setDefaultState(const std::string& name);
    const std::string& defaultStateName() const;
    bool hasState(const std::string& name) const;

    // A transition on a bool parameter (declared false if it was not declared before).
    void addTransition(const std::string& from, const std::string& to, const std::string& parameter,
                       bool whenTrue = true);
    // A transition taken when `from`'s clip has played to its end.
    void addExitTransition(const std::string& from, const std::string& to);
    void addTransition(const AnimatorTransition& transition);

    void addBool(const std::string& name, bool defaultValue = false);
    // Unknown names are logged and ignored.
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;

    // Enters `stateName` from its start, unless it is already the current state.
    void play(const std::string& stateName);
    // Enters `stateName` at `normalizedTime` (0..1 of its clip), restarting it if it is current.
    // There is one layer; `layer` is accepted for -1 and 0.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    // Back to the default state at its start, parameters back to their defaults, targets looked up
    // again by path (rest values already read are kept).
    void rebind();

    const std::string& currentStateName() const;
    bool isInState(const std::string& name) const;
    // Time in the current state over its clip's duration: 1 at the end of a clip that does not
    // loop, growing past 1 with each loop of one that does; 1 for a clip without duration.
    float normalizedTime() const;
    float stateTime() const { return time_; } // seconds in the current state

    // Advances the current state by `dt` seconds, takes transitions and writes the pose.
    void advance(float dt);

    void start() override;
    void update() override;

private:
    struct Param {
        std::string name;
        bool value = false;
        bool defaultValue = false;
    };
    struct Binding {
        std::string path;
        AnimProperty property;
        Object* target = nullptr;
        Tintable* tint = nullptr;
        float rest = 0;
    };

    int findState(const std::string& name) const;
    Param* findParam(const std::string& name);
    const Param* findParam(const std::string& name) const;
    void bind();
    void ensureBound();
    void enter(int state, float seconds);
    void sample();
    void write(Binding& b, float value);
    const AnimatorTransition* findTransition(bool clipEnded);
    float clipDuration(int state) const;

    // A transition's names as indices, looked up again after states, parameters or transitions
    // were added: every animator looks for a transition every frame.
    struct Link {
        static constexpr int ANY = -2;   // from any state other than `to`
        static constexpr int NEVER = -1; // names a state or parameter there is not
        int from = ANY;
        int to = NEVER;
        int param = -1; // -1: none
    };
    void resolveLinks();

    std::vector<AnimatorState> states_;
    std::vector<std::vector<int>> stateBindings_; // per state, per curve: index into bindings_
    std::vector<AnimatorTransition> transitions_;
    std::vector<Link> links_; // one per transition, once resolved
    bool linksResolved_ = false;
    std::vector<Param> params_;
    std::vector<Binding> bindings_;
    std::vector<char> animated_; // scratch: bindings animated by the state being entered
    int defaultState_ = -1;
    int current_ = -1;
    float time_ = 0; // seconds in the current state
    bool bound_ = false;
};

} // namespace engine
