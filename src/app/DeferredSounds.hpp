#pragma once
// Sounds whose loading waits until the first frame is out. Loading the menu's sounds (its
// 25-second loop above all) took longer than everything else the first frame needs, and none of
// them plays before the title card has been up a while. At the start of the second frame, before
// any component updates in it, the files are loaded (side by side) and each clip goes to its
// audio source: every run, window or headless, gets its clips at the same frame.
#include <string>
#include <vector>

#include "engine/Scene.hpp"

namespace engine {
class AudioSource;
}

namespace app {

class DeferredSounds : public engine::SceneService {
public:
    static constexpr engine::FramePhase PHASE = engine::FramePhase::Input;
    // Frame (Time::frameCount) at whose start the clips are handed over.
    static constexpr std::int64_t LOAD_FRAME = 2;

    explicit DeferredSounds(engine::Scene& scene) : scene_(scene) {}

    // The MP3 at `path` for `source`; a source whose object is destroyed first gets nothing.
    void add(engine::AudioSource& source, std::string path);
    std::size_t pending() const { return pending_.size(); }

    void step(engine::FramePhase phase) override;
    void objectDestroyed(engine::Object& object) override;

private:
    struct Pending {
        engine::AudioSource* source;
        std::string path;
    };
    engine::Scene& scene_;
    std::vector<Pending> pending_;
};

} // namespace app
