#include "engine/timeline/Track.hpp"

#include <algorithm>

namespace engine {

Track::Track(std::string id, std::vector<ChartEvent> events) : id_(std::move(id)), events_(std::move(events)) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ChartEvent& a, const ChartEvent& b) { return a.startSample < b.startSample; });
}

} // namespace engine
