#pragma once

namespace engine {
class Scene;
}

namespace app {

// The title card shown when the game opens.
void buildTitleCard(engine::Scene& scene);

} // namespace app
