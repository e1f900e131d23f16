/*
 * Converts one difficulty record to and from its JSON object. Reading starts from a default record
 * and replaces only the fields whose key is present with the right type, so incomplete records
 * still load.
 */
#include "catalogue/ModeInfo.hpp"

namespace {
void readInt(const nlohmann::ordered_json& j, const char* key, int& out) {
    if (auto it = j.find(key); it != j.end() && it->is_number_integer()) out = it->get<int>();
}
void readBool(const nlohmann::ordered_json& j, const char* key, bool& out) {
    if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}
} // namespace

nlohmann::ordered_json ModeInfo::toJsonObject() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["mode"] = static_cast<int>(mode);
    j["starGet"] = starGet;
    j["conditionUnlock"] = conditionUnlock;
    j["isUnlock"] = isUnlock;
    j["bestScore"] = bestScore;
    return j;
}

ModeInfo ModeInfo::fromJsonObject(const nlohmann::ordered_json& j) {
    ModeInfo m;
    int lock = static_cast<int>(m.mode);
    readInt(j, "mode", lock);
    // LockMode is int underneath, so an unknown number such as 9 survives the cast; it is not
    // FREE, so isPlayable() then depends on isUnlock alone.
    m.mode = static_cast<LockMode>(lock);
    readInt(j, "starGet", m.starGet);
    readInt(j, "conditionUnlock", m.conditionUnlock);
    readBool(j, "isUnlock", m.isUnlock);
    readInt(j, "bestScore", m.bestScore);
    return m;
}
