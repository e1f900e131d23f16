#include "engine/Settings.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"

namespace engine {

Settings& Settings::instance() {
    static Settings settings(
        [] {
            const char* env = std::getenv("TAMBERLIT_SETTINGS_FILE");
            return env ? std::string(env) : Resources::path(FILE_NAME);
        }(),
        true);
    return settings;
}

Settings::Settings(const std::string& path, bool logSource) : file_(nlohmann::json::object()) {
    if (path.empty()) return;
    std::ifstream in(path);
    if (!in) {
        if (logSource) Log::warn("no settings file at " + path + "; built-in defaults apply");
        return;
    }
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    if (parsed.is_object()) {
        file_ = std::move(parsed);
        if (logSource) Log::info("settings read from " + path);
    } else {
        Log::error("settings file is not a JSON object: " + path);
    }
}

std::string Settings::envName(const std::string& key) {
    std::string name = "TAMBERLIT_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::optional<std::string> Settings::lookup(const std::string& key) const {
    auto text = [](const nlohmann::json& v) -> std::string { return v.is_string() ? v.get<std::string>() : v.dump(); };
    if (auto it = overrides_.find(key); it != overrides_.end()) return text(*it);
    if (const char* env = std::getenv(envName(key).c_str())) return std::string(env);
    if (auto it = file_.find(key); it != file_.end()) return text(*it);
    return std::nullopt;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    return lookup(key).value_or(fallback);
}

int Settings::getInt(const std::string& key, int fallback) const {
    auto v = lookup(key);
    if (!v) return fallback;
    try {
        return std::stoi(*v);
    } catch (...) {
        return fallback;
    }
}

float Settings::getFloat(const std::string& key, float fallback) const {
    auto v = lookup(key);
    if (!v) return fallback;
    try {
        return std::stof(*v);
    } catch (...) {
        return fallback;
    }
}

void Settings::set(const std::string& key, const std::string& value) { overrides_[key] = value; }

void Settings::clearOverrides() { overrides_ = nlohmann::json::object(); }

} // namespace engine
