#pragma once
// Marks its object's subtree as a still backdrop. The renderer draws the subtree's world
// renderables once into a texture of the camera's view and copies that texture each frame,
// drawing it again only when the screen, the camera or anything in the subtree (transforms,
// colours, shapes, active flags) changes. The software renderer pays for a translucent triangle
// over its whole bounding box, so a large still stage costs most of a frame when drawn live.
// World renderables drawn right after the subtree join the picture once they have drawn the same
// for a second (60 frames), and leave it as soon as they change.
//
// The cache is used while the subtree is the first thing its camera draws after a solid clear
// and nothing else sorts between its renderables, and every renderable in it can tell what it
// draws (a sprite can; a text, particles or a skeleton cannot). Otherwise it is drawn live, as
// if the component were not there, so the picture is the same either way.
#include "engine/Component.hpp"

namespace engine {

class BackdropCache : public Component {};

} // namespace engine
