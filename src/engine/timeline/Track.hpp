#pragma once
// A named list of chart events, kept in start order.
#include <string>
#include <utility>
#include <vector>

#include "engine/timeline/ChartEvent.hpp"

namespace engine {

class Track {
public:
    Track() = default;
    // Sorts the events by start sample (stable: events that start together keep their order).
    Track(std::string id, std::vector<ChartEvent> events);

    const std::string& id() const { return id_; }
    const std::vector<ChartEvent>& events() const { return events_; }
    std::size_t size() const { return events_.size(); }
    // False when the events were handed over out of start order (and sorted here).
    bool cameInOrder() const { return cameInOrder_; }

private:
    std::string id_;
    std::vector<ChartEvent> events_;
    bool cameInOrder_ = true;
};

} // namespace engine
