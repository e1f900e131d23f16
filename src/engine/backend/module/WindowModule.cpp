/*
 * Finds the window module on disk, loads it and has its entry function make the back-end. The
 * first candidate that exists settles the search: if it does not load or lacks the entry, later
 * ones are not tried.
 */
#include "engine/backend/module/WindowModule.hpp"

#include <filesystem>

#include "engine/Log.hpp"
#include "engine/backend/Backend.hpp"
#include "engine/platform/Posix.hpp"

namespace engine {

namespace fs = std::filesystem;

std::vector<std::string> WindowModule::candidatePaths(const std::string& executable) {
    std::vector<std::string> paths;
    if (!executable.empty()) {
        const fs::path bin = fs::path(executable).parent_path();
        paths.push_back((bin / FILE_NAME).string());
        paths.push_back(
            (bin.parent_path() / TAMBERLIT_INSTALL_LIBDIR / "tamberlit" / FILE_NAME).lexically_normal().string());
    }
    // Added even when the executable's path is unknown, so the list is never empty and load can
    // call back() on it.
    paths.push_back((fs::path(TAMBERLIT_INSTALL_FULL_LIBDIR) / "tamberlit" / FILE_NAME).string());
    return paths;
}

std::unique_ptr<Backend> WindowModule::load() {
    const auto candidates = candidatePaths(posix::executablePath());
    for (const std::string& path : candidates) {
        // With an error code, a path that cannot be checked is skipped instead of throwing.
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        std::string error;
        void* module = posix::loadLibrary(path, error);
        if (!module) {
            Log::error("cannot load the window back-end " + path + ": " + error);
            return nullptr;
        }
        // The module is not unloaded after this, since the back-end's code lives in it.
        auto* make = reinterpret_cast<Backend* (*)()>(posix::librarySymbol(module, ENTRY));
        if (!make) {
            Log::error(path + " is no window back-end: it has no " + ENTRY);
            return nullptr;
        }
        return std::unique_ptr<Backend>(make());
    }
    Log::error(std::string("no window back-end: ") + FILE_NAME + " is not beside the executable nor in " +
               candidates.back());
    return nullptr;
}

} // namespace engine
