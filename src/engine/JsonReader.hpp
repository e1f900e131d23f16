#pragma once
// JSON text read under two caps: its size, and how deeply its arrays and objects nest. The
// library's own walks of a value (dump, copy, compare) recurse once per level, so a file of a few
// hundred kilobytes of "[[[[..." would otherwise overflow the stack long after it parsed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class JsonReader {
public:
    // Levels of nested arrays and objects a document may have; ours use at most five (a chart's
    // payload inside an event inside a track).
    static constexpr int MAX_DEPTH = 32;

    // The object `text` holds, or nullopt with the reason in *error: longer than `maxBytes`,
    // nested deeper than MAX_DEPTH, or not a JSON object. The parse itself is iterative and keeps
    // nothing deeper than the cap.
    [[nodiscard]] static std::optional<nlohmann::json> parseObject(std::string_view text, std::size_t maxBytes,
                                                                   std::string* error = nullptr);
};

} // namespace engine
