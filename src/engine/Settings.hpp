#pragma once
// Publisher-owned values (content server, feedback address, ad ids, bundle pass phrase, ...).
// Read from settings.json in the resource root (shipped from config/settings.json), each key
// overridable by the environment variable
// TAMBERLIT_<KEY> with the key upper-cased (contentBaseUrl -> TAMBERLIT_CONTENTBASEURL).
// Secrets are never written to the log.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
public:
    static constexpr const char* FILE_NAME = "settings.json";

    // The process-wide settings, loaded on first use from TAMBERLIT_SETTINGS_FILE or the resource
    // root's settings.json; one log line says which file was read (or that none was found).
    static Settings& instance();

    // Loads a settings file (missing file = empty); environment overrides apply on every read.
    explicit Settings(const std::string& path = {}, bool logSource = false);

    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;

    // Test and command-line overrides; take precedence over file and environment.
    void set(const std::string& key, const std::string& value);
    void clearOverrides();

    static std::string envName(const std::string& key);

private:
    std::optional<std::string> lookup(const std::string& key) const;

    nlohmann::json file_;
    nlohmann::json overrides_ = nlohmann::json::object();
};

} // namespace engine
