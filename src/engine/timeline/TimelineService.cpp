#include "engine/timeline/TimelineService.hpp"

#include <algorithm>

#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/timeline/MusicPlayer.hpp"

namespace engine {

TimelineService::TimelineService(Scene& scene) : scene_(scene) {
    // Services step in creation order: the audio system must move its sources before we read them.
    scene_.service<AudioSystem>();
}

void TimelineService::step(FramePhase) {
    // advance() only copies a position, so the list cannot change under us; iterating by index
    // keeps this step free of allocations all the same.
    for (std::size_t i = 0; i < players_.size(); ++i) players_[i]->advance();
}

void TimelineService::objectDestroyed(Object& object) {
    for (MusicPlayer* p : players_)
        if (p->source_ && &p->source_->object() == &object) p->source_ = nullptr;
}

void TimelineService::loadChart(std::shared_ptr<Chart> chart) {
    if (!chart || isLoaded(chart.get())) return;
    charts_.push_back(std::move(chart));
}

void TimelineService::unloadChart(const Chart* chart) {
    if (!chart) return;
    for (MusicPlayer* p : players_)
        if (p->chart_.get() == chart) p->chart_.reset();
    std::erase_if(charts_, [chart](const auto& c) { return c.get() == chart; });
}

std::shared_ptr<Chart> TimelineService::loadedChart(std::size_t index) const {
    return index < charts_.size() ? charts_[index] : nullptr;
}

bool TimelineService::isLoaded(const Chart* chart) const {
    return std::any_of(charts_.begin(), charts_.end(), [chart](const auto& c) { return c.get() == chart; });
}

void TimelineService::dropDelayedEvents(const Chart*) {
    // Events are read straight from the tracks and never queued for later delivery, so there is
    // nothing to drop; the call stays so callers do not depend on that.
}

void TimelineService::addPlayer(MusicPlayer* player) {
    if (std::find(players_.begin(), players_.end(), player) == players_.end()) players_.push_back(player);
}

void TimelineService::removePlayer(MusicPlayer* player) { std::erase(players_, player); }

} // namespace engine
