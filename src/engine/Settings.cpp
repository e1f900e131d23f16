/*
 * Answers typed questions about named settings from three sources in a fixed order: overrides set
 * in code, then environment variables, then a JSON object read at construction. One lookup serves
 * the getters and hands back either text or a typed JSON value, which each getter converts whole
 * or not at all. A value of the wrong kind is logged once per key and the caller's fallback is
 * used. The file is read only in the constructor, while the environment is consulted at each
 * lookup.
 */
#include "engine/Settings.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "engine/Files.hpp"
#include "engine/JsonReader.hpp"
#include "engine/Log.hpp"
#include "engine/Resources.hpp"

namespace engine {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The whole of `text` as a T, or nothing: no partial numbers, nothing out of range.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
    // from_chars skips no leading blanks itself. " 42 " gives 42, while "42px" stops at the p,
    // short of the end, and gives nothing.
    text = trimmed(text);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars accepts "inf" and "nan" as floating-point text, so they have to be turned away
    // here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

Settings& Settings::instance() {
    // Built on the first call and kept, so a later change to the variable that names the file has
    // no effect.
    static Settings settings(
        [] {
            const char* env = std::getenv("TAMBERLIT_SETTINGS_FILE");
            return env ? std::string(env) : Resources::path(FILE_NAME);
        }(),
        true);
    return settings;
}

Settings::Settings(const std::string& path, bool logSource) {
    if (path.empty()) {
        if (logSource) Log::warn("no settings file named; built-in defaults apply");
        return;
    }
    std::string why;
    const auto text = Files::readTextAtMost(path, FILE_MAX_BYTES, &why);
    if (!text) {
        // Decides only how loud the message is: an absent file is a warning, one that is there but
        // can't be read is an error. Defaults apply either way.
        if (Files::exists(path))
            Log::error("settings file " + path + ": " + why + "; built-in defaults apply");
        else
            Log::warn("no settings file at " + path + "; built-in defaults apply");
        return;
    }
    auto parsed = JsonReader::parseObject(*text, FILE_MAX_BYTES, &why);
    if (!parsed) {
        Log::error("settings file " + path + ": " + why + "; built-in defaults apply");
        return;
    }
    file_ = std::move(*parsed);
    if (logSource) Log::info("settings read from " + path);
}

// Only letter case changes, with no separator put between words: "maxSize" becomes
// TAMBERLIT_MAXSIZE. Keys that differ only in case share one variable.
std::string Settings::envName(const std::string& key) {
    std::string name = "TAMBERLIT_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// A null `typed` means the value is text; otherwise it points into file_, so it must not outlive
// that. A variable set to nothing still counts as found and hides the file's entry.
std::optional<Settings::Found> Settings::lookup(const std::string& key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return Found{it->second, nullptr, "an override"};
    const std::string env = envName(key);
    if (const char* value = std::getenv(env.c_str())) return Found{value, nullptr, env};
    if (auto it = file_.find(key); it != file_.end()) return Found{{}, &*it, "the settings file"};
    return std::nullopt;
}

void Settings::refuse(const std::string& key, const Found& found, const char* wanted) const {
    {
        // The lock covers just the once-per-key check; the message is built and logged after it is
        // released.
        std::lock_guard<std::mutex> lock(refusedMutex_);
        if (!refused_.insert(key).second) return;
    }
    // The value itself stays out of the line: it may be a secret.
    const std::string was = !found.typed                ? "text"
                            : found.typed->is_string()  ? "text"
                            : found.typed->is_number()  ? "a number"
                            : found.typed->is_boolean() ? "true or false"
                            : found.typed->is_array()   ? "a list"
                            : found.typed->is_object()  ? "an object"
                                                        : "null";
    Log::warn("setting " + key + " from " + found.source + " is " + was + ", not " + wanted + "; the default applies");
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    const auto v = lookup(key);
    if (!v) return fallback;
    if (!v->typed) return v->text;
    // An unquoted 15 in the file is refused here, though the same 15 from an override or the
    // environment is text and passes.
    if (v->typed->is_string()) return v->typed->get<std::string>();
    refuse(key, *v, "text");
    return fallback;
}

int Settings::getInt(const std::string& key, int fallback) const {
    const auto v = lookup(key);
    if (!v) return fallback;
    std::optional<int> n;
    if (!v->typed) {
        n = wholeNumber<int>(v->text);
    } else if (v->typed->is_string()) {
        n = wholeNumber<int>(v->typed->get_ref<const std::string&>());
    } else if (v->typed->is_number()) {
        // 15 and 15.0 alike; 15.5 or 1e12 is no int.
        const double d = v->typed->get<double>();
        // The range is checked before the cast, since converting a double that doesn't fit an int
        // is undefined.
        if (d == std::floor(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            n = static_cast<int>(d);
    }
    if (n) return *n;
    refuse(key, *v, "a whole number");
    return fallback;
}

float Settings::getFloat(const std::string& key, float fallback) const {
    const auto v = lookup(key);
    if (!v) return fallback;
    std::optional<float> x;
    if (!v->typed)
        x = wholeNumber<float>(v->text);
    else if (v->typed->is_string())
        x = wholeNumber<float>(v->typed->get_ref<const std::string&>());
    else if (v->typed->is_number() && std::fabs(v->typed->get<double>()) <= std::numeric_limits<float>::max())
        x = static_cast<float>(v->typed->get<double>());
    if (x) return *x;
    refuse(key, *v, "a number");
    return fallback;
}

std::size_t Settings::byteCap(const ByteCap& cap) const {
    const int n = getInt(cap.key, cap.fallback);
    if (n > 0) return static_cast<std::size_t>(n);
    // getInt doesn't tell a set value from the fallback, so the key is looked up again: a
    // configured 0 is reported, an unset key is not.
    if (const auto v = lookup(cap.key)) refuse(cap.key, *v, "a positive number of bytes");
    return static_cast<std::size_t>(cap.fallback);
}

void Settings::set(const std::string& key, const std::string& value) { overrides_[key] = value; }

// Keys already refused stay recorded, so a bad value for one of them isn't logged again
// afterwards.
void Settings::clearOverrides() { overrides_.clear(); }

} // namespace engine
