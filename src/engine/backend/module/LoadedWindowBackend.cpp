// makeSdlBackend for the game's executable: the SDL back-end comes from the window module,
// loaded on first use, instead of being linked in (tests and benchmarks link it in).
#include "engine/backend/Backend.hpp"
#include "engine/backend/module/WindowModule.hpp"

namespace engine {

std::unique_ptr<Backend> makeSdlBackend() { return WindowModule::load(); }

} // namespace engine
