/*
 * Finds the resource folder once, remembers it, and resolves relative names against it for file
 * reads and chart loading. The remembered folder is shared by the whole process and guarded by a
 * mutex; an empty string means none is chosen yet, so the first request for the root runs the
 * search.
 */
#include "engine/Resources.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/Log.hpp"
#include "engine/platform/Posix.hpp"
#include "engine/timeline/Chart.hpp"

namespace engine {

namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}

std::string& rootOverride() {
    static std::string r;
    return r;
}

// A resource root is recognised by what every one holds: the characters.
bool holdsResources(const std::filesystem::path& dir) {
    // With the error_code overload, a folder that cannot be examined counts as no match instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_directory(dir / "characters", ec);
}

// Runs with rootMutex() held by root(), so calling root() or path() from here would deadlock.
std::string defaultRoot() {
    const auto candidates = Resources::candidateRoots(posix::executablePath());
    for (const std::string& dir : candidates)
        if (holdsResources(dir)) {
            Log::info("resources from " + dir);
            return dir;
        }
    Log::warn("no resource folder found beside the executable or in the install; expected " + candidates.front());
    return candidates.front();
}

} // namespace

// For /opt/t/bin/game this gives /opt/t/bin/resources, /opt/t/resources,
// /opt/t/share/tamberlit/resources, then the configured folder. That last one is added even when
// `exe` is empty, so the list always has a front().
std::vector<std::string> Resources::candidateRoots(const std::string& exe) {
    namespace fs = std::filesystem;
    std::vector<std::string> dirs;
    if (!exe.empty()) {
        const fs::path bin = fs::path(exe).parent_path();
        dirs.push_back((bin / "resources").string());
        dirs.push_back((bin.parent_path() / "resources").string());
        dirs.push_back((bin.parent_path() / "share" / "tamberlit" / "resources").lexically_normal().string());
    }
    dirs.push_back(TAMBERLIT_INSTALL_DATADIR "/resources");
    return dirs;
}

std::string Resources::root() {
    std::lock_guard<std::mutex> lock(rootMutex());
    if (rootOverride().empty()) rootOverride() = defaultRoot();
    return rootOverride();
}

// An empty `dir` discards the current choice, and the next root() searches again.
void Resources::setRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(rootMutex());
    rootOverride() = dir;
}

std::string Resources::path(const std::string& relative) { return (std::filesystem::path(root()) / relative).string(); }

std::optional<Bytes> Resources::readAll(const std::string& relative) { return Files::readAll(path(relative)); }

std::shared_ptr<Chart> Resources::loadChart(const std::string& chartPath) {
    const std::string file = path(chartPath + CHART_SUFFIX);
    if (!Files::exists(file)) {
        Log::warn("no built-in chart " + chartPath + " (" + file + ")");
        return nullptr;
    }
    std::string error;
    auto chart = Chart::loadFile(file, chartPath, &error);
    if (!chart) Log::warn("cannot load built-in chart: " + error);
    return chart;
}

} // namespace engine
