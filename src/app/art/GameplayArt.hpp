#pragma once
// The look of the gameplay screen, kept apart from its wiring. app/GameplayScreen.cpp builds the
// objects and wires InGameController; every visual part comes from one of these functions, so
// the art can be replaced by providing other definitions (PlaceholderArt.cpp holds simple ones).
//
// Contract, for every function: it builds on the object it is given (components on it, children
// below it) and returns the component the gameplay drives. Sizes are world units unless stated;
// the tile camera shows 12 units of height. Lanes are 0..3 from left to right (Left, Down, Up,
// Right arrows).
#include <array>

#include "app/art/LaneColours.hpp"
#include "catalogue/CatalogueTypes.hpp"
#include "engine/Math.hpp"

namespace engine {
class Animator;
class Camera;
class Object;
class ParticleSystem;
class SkeletonAnimation;
class Sprite;
class Text;
} // namespace engine

namespace art {

// The parts of one note tile. buildTile makes, below `tile`:
//  - four arrow sprites (one child object each, pointing Left, Down, Up, Right), their object
//    inactive; the first arrow's world box gives the tile's proportions; whatever else a note
//    shows (its glow and edge) is below the arrow's object and fades with the arrow;
//  - four hold-tail effects (one child object each, inactive): a Sprite on the effect's own
//    object with pivot at its bottom centre, drawn behind the arrows, and an Animator whose
//    default state is at rest and which glows while its bool parameter "play" is true.
// The collider and the TileInfo component are added by the screen.
struct TileParts {
    std::array<engine::Sprite*, 4> arrows{};
    std::array<engine::Animator*, 4> tails{};
};
TileParts buildTile(engine::Object& tile);

// A dancing character with the animations "Idle", "Note-Down|Left|Right|Up", each also with
// "-Loop", "-2" and "-2-Loop", and "dies", a defeat played once that ends (and holds) down on the
// floor. Its object is left inactive; the gameplay places it. Its origin is at its feet, and it
// is about 2.5 units tall.
engine::SkeletonAnimation* buildCharacter(engine::Object& obj, Character_Type type);
// The tutorial host: the same animations plus "Dancing-Beat", its idle dance.
engine::SkeletonAnimation* buildHost(engine::Object& obj);
// The shadow under the left character.
void buildShadow(engine::Object& obj);

// The crosshair sprite; its world box width is the crosshair's width.
engine::Sprite* buildCrosshair(engine::Object& obj);
// One lane divider, a thin vertical line spanning the view (12 units), centred on its object.
void buildLaneDivider(engine::Object& obj);
// One lane's marks, on an object the gameplay puts on the lane's centre at the crosshair's height:
// a faint guide in the lane's colour up the view from there (12 units, and 3 below), and the
// receptor, the lane's arrow in outline, about 0.8 units wide, drawn under the notes.
void buildLaneMarks(engine::Object& obj, int lane);
// The stage behind everything, drawn with the tile camera; `camera` may take a background colour.
void buildStage(engine::Object& obj, engine::Camera& camera);

// The key animation of one lane: a default rest state (nothing shown) and a state named
// "LeftKey", "DownKey", "UpKey" or "RightKey" that plays once.
engine::Animator* buildKeyAnimator(engine::Object& obj, int lane);
// The hold-key animation shared by the lanes: a rest state and "leftHold", "DownHold", "UpHold",
// "RightHold", which loop until the gameplay rebinds it.
engine::Animator* buildKeyHoldAnimator(engine::Object& obj);
// The hit particles of one lane; they do not play on start.
engine::ParticleSystem* buildLaneParticles(engine::Object& obj, int lane);

enum class Judgement { Perfect, Bad, Miss };
// A judgement image (its tintable component drives the fade), about 0.8 units tall.
void buildJudgement(engine::Object& obj, Judgement which);
// The perfect-streak counter shown under the perfect image ("x3").
engine::Text* buildStreakCounter(engine::Object& obj);

} // namespace art
