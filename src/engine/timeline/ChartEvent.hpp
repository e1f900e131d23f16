#pragma once
// One event of a chart track: a span of samples and an optional payload.
#include <cstdint>
#include <string>
#include <variant>

namespace engine {

class ChartEvent {
public:
    // No payload, an integer, a non-integral number, or any other JSON value kept as its text.
    using Payload = std::variant<std::monostate, int, double, std::string>;

    std::int64_t startSample = 0; // samples of the chart's audio
    std::int64_t endSample = 0;   // samples; equal to startSample for an instant
    Payload payload;

    ChartEvent() = default;
    ChartEvent(std::int64_t start, std::int64_t end, Payload value = {})
        : startSample(start), endSample(end), payload(std::move(value)) {}

    bool hasPayload() const { return !std::holds_alternative<std::monostate>(payload); }
    bool hasIntPayload() const { return std::holds_alternative<int>(payload); }
    // The integer payload; 0 when there is none or it is not an integer, so readers never fail.
    int intPayload() const {
        const int* v = std::get_if<int>(&payload);
        return v ? *v : 0;
    }

    bool operator==(const ChartEvent&) const = default;
};

} // namespace engine
