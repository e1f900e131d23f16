// Engine::create lives apart from the rest of Engine: it is the one place that names both
// back-ends, so only programs that may open a window link SDL and OpenAL.
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Resources.hpp"

namespace engine {

std::unique_ptr<Engine> Engine::create(const EngineConfig& config) {
    auto backend = config.headless ? makeHeadlessBackend() : makeSdlBackend();
    if (!backend || !backend->init(config)) {
        Log::error(std::string("cannot start the ") + (config.headless ? "headless" : "window") + " back-end");
        return nullptr;
    }
    Files::setPersistentDataPath(config.dataDir.empty() ? backend->prefPath() : config.dataDir);
    if (!config.resourcesDir.empty()) Resources::setRoot(config.resourcesDir);
    return std::make_unique<Engine>(config, std::move(backend));
}

} // namespace engine
