#pragma once
// The scene's music timeline: which charts are loaded, and the per-frame hand-over of every music
// player's audio position into its chart. Steps in the audio phase after the audio system, so the
// position it copies is the one the device has just reached.
#include <memory>
#include <vector>

#include "engine/Scene.hpp"
#include "engine/timeline/Chart.hpp"

namespace engine {

class MusicPlayer;

class TimelineService : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Audio;

    explicit TimelineService(Scene& scene);

    void step(FramePhase phase) override;
    void objectDestroyed(Object& object) override;

    // Loaded charts in load order; loading one that is already loaded changes nothing.
    void loadChart(std::shared_ptr<Chart> chart);
    // Forgets the chart; music players that were playing it let it go too.
    void unloadChart(const Chart* chart);
    // nullptr past the end.
    std::shared_ptr<Chart> loadedChart(std::size_t index) const;
    std::size_t loadedChartCount() const { return charts_.size(); }
    bool isLoaded(const Chart* chart) const;

    // Drops the events queued for later delivery from `chart`.
    void dropDelayedEvents(const Chart* chart);

    // Called by MusicPlayer.
    void addPlayer(MusicPlayer* player);
    void removePlayer(MusicPlayer* player);

private:
    Scene& scene_;
    std::vector<std::shared_ptr<Chart>> charts_;
    std::vector<MusicPlayer*> players_; // creation order
};

} // namespace engine
