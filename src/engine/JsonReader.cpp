#include "engine/JsonReader.hpp"

namespace engine {

std::optional<nlohmann::json> JsonReader::parseObject(std::string_view text, std::size_t maxBytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<nlohmann::json> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (text.size() > maxBytes) return fail("longer than the " + std::to_string(maxBytes) + " bytes allowed");
    // The callback sees every array and object as it opens, with the number of containers around
    // it; one too deep is dropped (so is all it holds) and the document refused afterwards.
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthCap = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                                  nlohmann::json&) {
        const bool opens =
            event == nlohmann::json::parse_event_t::array_start || event == nlohmann::json::parse_event_t::object_start;
        if (opens && depth >= MAX_DEPTH) tooDeep = true;
        return !(opens && depth >= MAX_DEPTH);
    };
    nlohmann::json doc = nlohmann::json::parse(text, depthCap, /*allow_exceptions=*/false);
    if (tooDeep) return fail("nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
    if (!doc.is_object()) return fail("not a JSON object");
    return doc;
}

} // namespace engine
