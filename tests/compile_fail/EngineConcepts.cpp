// Misuses of the engine's templates, one per MISUSE value: each must fail to compile with the
// name of the concept it breaks in the message (tests/CMakeLists.txt runs the compiler on this
// file). Without MISUSE the file compiles, so a failure is the misuse's and not a slip here.
#include "engine/Scene.hpp"

namespace {

struct NotAComponent {
    void step() {}
};

class Mover : public engine::Component {
public:
    void step() {}
    void stepBy(float) {}
    int steps() { return 0; }
};

class Ticker : public engine::SceneService {
public:
    static constexpr engine::FramePhase PHASE = engine::FramePhase::Tweens;
    explicit Ticker(engine::Scene&) {}
};

class Unphased : public engine::SceneService {
public:
    explicit Unphased(engine::Scene&) {}
};

class BuiltFromNothing : public engine::SceneService {
public:
    static constexpr engine::FramePhase PHASE = engine::FramePhase::Audio;
};

} // namespace

void use(engine::Scene& scene, engine::Object& object, Mover& mover) {
#if MISUSE == 1
    object.add<NotAComponent>();
#elif MISUSE == 2
    object.add<Mover>(3); // no such constructor
#elif MISUSE == 3
    (void)object.get<engine::Transform>(); // a member of every object, never a component
#elif MISUSE == 4
    scene.service<Unphased>();
#elif MISUSE == 5
    scene.service<BuiltFromNothing>();
#elif MISUSE == 6
    scene.service<Mover>();
#elif MISUSE == 7
    mover.invoke(&Mover::stepBy, 1.0f);
#elif MISUSE == 8
    mover.invoke(&Mover::steps, 1.0f);
#elif MISUSE == 9
    mover.invoke(&NotAComponent::step, 1.0f);
#else
    object.add<Mover>().invoke(&Mover::step, 1.0f);
    (void)object.get<Mover>();
    scene.service<Ticker>();
    mover.invoke(&Mover::step, 0.5f);
#endif
}
