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
    // nothing deeper than the cap. `Json` is nlohmann::json or nlohmann::ordered_json.
    template <class Json = nlohmann::json>
    [[nodiscard]] static std::optional<Json> parseObject(std::string_view text, std::size_t maxBytes,
                                                         std::string* error = nullptr) {
        auto fail = [&](const std::string& why) -> std::optional<Json> {
            if (error) *error = why;
            return std::nullopt;
        };
        if (text.size() > maxBytes) return fail("longer than the " + std::to_string(maxBytes) + " bytes allowed");
        // The callback sees every array and object as it opens, with the number of containers
        // around it; one too deep is dropped (so is all it holds) and the document refused afterwards.
        bool tooDeep = false;
        const typename Json::parser_callback_t depthCap = [&tooDeep](int depth, typename Json::parse_event_t event,
                                                                     Json&) {
            const bool opens = event == Json::parse_event_t::array_start || event == Json::parse_event_t::object_start;
            if (opens && depth >= MAX_DEPTH) tooDeep = true;
            return !(opens && depth >= MAX_DEPTH);
        };
        Json doc = Json::parse(text, depthCap, /*allow_exceptions=*/false);
        if (tooDeep) return fail("nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
        if (!doc.is_object()) return fail("not a JSON object");
        return doc;
    }
};

} // namespace engine
