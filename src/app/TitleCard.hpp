#pragma once
namespace engine {
class Object;
}

namespace app {

// The night sky behind the menu's screens, under `root`: its camera, a gradient, faint glows and
// specks of stars.
void buildSky(engine::Object& root);
// The title card the game opens on, under `root`: the sky, the play field in miniature with its
// four lanes and arrows, a star, three lives, and the game's name and version on a canvas.
// Returns the canvas object.
engine::Object& buildTitleArt(engine::Object& root);

} // namespace app
