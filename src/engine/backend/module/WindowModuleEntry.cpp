// The window module's entry (see engine/backend/module/WindowModule.hpp), built into
// tamberlit-window.so only. It makes the back-end itself: the executable's makeSdlBackend, which
// loads this module, would answer a call to that name from here.
#include "engine/backend/sdl/SdlBackend.hpp"

extern "C" __attribute__((visibility("default"))) engine::Backend* tamberlit_window_backend() {
    return new engine::SdlBackend();
}
