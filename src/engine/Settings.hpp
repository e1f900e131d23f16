#pragma once
// Publisher-owned values (content server, feedback address, ad ids, bundle pass phrase, ...).
// Read from settings.json in the resource root (shipped from config/settings.json), each key
// overridable by the environment variable
// TAMBERLIT_<KEY> with the key upper-cased (contentBaseUrl -> TAMBERLIT_CONTENTBASEURL).
// Secrets are never written to the log, nor is any value that is refused.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
public:
    static constexpr const char* FILE_NAME = "settings.json";
    // Bytes; the settings file is read before any setting is known, so its own cap is fixed here.
    static constexpr std::size_t FILE_MAX_BYTES = 1 << 20;

    // The most the game reads of one kind of file, in bytes: `key` in the settings, else `fallback`.
    struct ByteCap {
        const char* key;
        int fallback; // bytes
    };
    static constexpr ByteCap CHART_MAX_BYTES{"chartMaxBytes", 8 << 20};
    static constexpr ByteCap INPUT_SCRIPT_MAX_BYTES{"inputScriptMaxBytes", 4 << 20};
    static constexpr ByteCap INPUT_SCRIPT_MAX_LINE_BYTES{"inputScriptMaxLineBytes", 4096};
    // A download's body, and so any file a download stored.
    static constexpr ByteCap DOWNLOAD_MAX_BYTES{"downloadMaxBytes", 256 << 20};
    // What one entry of a bundle, and all of its entries together, may declare.
    static constexpr ByteCap BUNDLE_ENTRY_MAX_BYTES{"bundleEntryMaxBytes", 64 << 20};
    static constexpr ByteCap BUNDLE_TOTAL_MAX_BYTES{"bundleTotalMaxBytes", 256 << 20};

    // The process-wide settings, loaded on first use from TAMBERLIT_SETTINGS_FILE or the resource
    // root's settings.json; one log line says which file was read (or that none was found).
    static Settings& instance();

    // Loads a settings file (no path = none); a path that names no readable JSON object is one log
    // line and leaves the built-in defaults. Environment overrides apply on every read.
    explicit Settings(const std::string& path = {}, bool logSource = false);

    // A value of the wrong type (a number where text is wanted, text that is no number, ...) is
    // refused with one warning per key, and the fallback applies. Text from the environment, an
    // override or the file is read as a number only when it is one entirely (surrounding blanks
    // aside), so "15" still counts as 15 but "15s" does not.
    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    // The cap in bytes; anything but a positive integer gives the fallback.
    std::size_t byteCap(const ByteCap& cap) const;

    // Test and command-line overrides; take precedence over file and environment.
    void set(const std::string& key, const std::string& value);
    void clearOverrides();

    static std::string envName(const std::string& key);

private:
    // A value as found: text (override or environment), or the file's typed value.
    struct Found {
        std::string text;
        const nlohmann::json* typed = nullptr; // into file_; null for text
        std::string source;                    // where it came from, for the warning
    };
    std::optional<Found> lookup(const std::string& key) const;
    // Logs once per key that its value is not `wanted`.
    void refuse(const std::string& key, const Found& found, const char* wanted) const;

    nlohmann::json file_ = nlohmann::json::object();
    std::map<std::string, std::string> overrides_;
    mutable std::mutex refusedMutex_;
    mutable std::set<std::string> refused_; // keys already warned about
};

} // namespace engine
