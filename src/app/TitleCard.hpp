#pragma once
#include <functional>

namespace engine {
class Scene;
}

namespace app {

// The title card shown when the game opens, with its song picker (SongPicker). `quit` is called
// when the back key is pressed on the card; unset, the back key asks the input to quit.
void buildTitleCard(engine::Scene& scene, std::function<void()> quit = {});

} // namespace app
