#include "services/AdsProvider.hpp"

#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/Settings.hpp"
#include "services/NoAdsProvider.hpp"
#include "services/SimulatedAdsProvider.hpp"

namespace {

// Keeps the scene's provider and steps it with the tweens. The scene frees its services after
// its objects, so the provider outlives every ad that the scene's objects hold.
class AdsProviderHost : public engine::SceneService {
public:
    static constexpr engine::FramePhase PHASE = engine::FramePhase::Tweens;

    explicit AdsProviderHost(engine::Scene& scene)
        : provider(AdsProvider::create(
              engine::Settings::instance().getString(AdsProvider::SETTING, AdsProvider::DEFAULT_NAME), scene)) {}

    void step(engine::FramePhase) override { provider->step(); }
    void objectDestroyed(engine::Object& object) override { provider->objectDestroyed(object); }

    std::unique_ptr<AdsProvider> provider;
};

} // namespace

AdsProvider& AdsProvider::of(engine::Scene& scene) { return *scene.service<AdsProviderHost>().provider; }

std::unique_ptr<AdsProvider> AdsProvider::create(const std::string& name, engine::Scene& scene) {
    if (name == "simulated") return std::make_unique<SimulatedAdsProvider>(scene);
    if (name != "none") engine::Log::error("unknown ads provider \"" + name + "\"; no ads will be shown");
    return std::make_unique<NoAdsProvider>();
}
