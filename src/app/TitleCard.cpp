#include "app/TitleCard.hpp"

#include "engine/Scene.hpp"

namespace app {

void buildTitleCard(engine::Scene& scene) { scene.createObject("TitleCard"); }

} // namespace app
