#pragma once
// Publisher-owned values (content server, feedback address, ad ids, bundle pass phrase, ...).
// Read from config/settings.json, each key overridable by the environment variable
// TAMBERLIT_<KEY> with the key upper-cased (contentBaseUrl -> TAMBERLIT_CONTENTBASEURL).
// Secrets are never written to the log.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
public:
    // The process-wide settings, loaded on first use from TAMBERLIT_SETTINGS_FILE or the shipped file.
    static Settings& instance();

    // Loads a settings file (missing file = empty); environment overrides apply on every read.
    explicit Settings(const std::string& path = {});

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
