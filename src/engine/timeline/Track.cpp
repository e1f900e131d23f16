/*
 * Puts a track's events in start order once, at construction; equal starts count as ordered, so 5,
 * 5, 9 is left unsorted.
 */
#include "engine/timeline/Track.hpp"

#include <algorithm>

namespace engine {

Track::Track(std::string id, std::vector<ChartEvent> events) : id_(std::move(id)), events_(std::move(events)) {
    const auto byStart = [](const ChartEvent& a, const ChartEvent& b) { return a.startSample < b.startSample; };
    cameInOrder_ = std::is_sorted(events_.begin(), events_.end(), byStart);
    if (!cameInOrder_) std::stable_sort(events_.begin(), events_.end(), byStart);
}

} // namespace engine
