#pragma once
namespace engine {
class Object;
}

namespace app {

// The title art of the level screen, under `root`: a night sky, the play field in miniature with
// its four lanes and arrows, a star, three lives, and the game's name and version on a canvas.
// Returns the canvas object, where the level screen's own controls go.
engine::Object& buildTitleArt(engine::Object& root);

} // namespace app
