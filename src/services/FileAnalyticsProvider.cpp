#include "services/FileAnalyticsProvider.hpp"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Files.hpp"
#include "engine/Log.hpp"

FileAnalyticsProvider::FileAnalyticsProvider(std::string path) : path_(std::move(path)) {
    engine::Log::info("analytics: " + path_);
}

void FileAnalyticsProvider::startSession(double seconds) { append("session", "start", seconds); }

void FileAnalyticsProvider::logScreen(const std::string& name, double seconds) { append("screen", name, seconds); }

void FileAnalyticsProvider::append(const char* key, const std::string& value, double seconds) {
    nlohmann::ordered_json line;
    line["time"] = std::round(seconds * 1000.0) / 1000.0;
    line[key] = value;
    // A line that cannot be written is lost; Files has said so in the log, and play goes on.
    (void)engine::Files::appendText(path_, line.dump() + "\n");
}
