#pragma once
// The window back-end as a module of its own (tamberlit-window.so: SDL, its image and font
// libraries, OpenAL), loaded only when a window is asked for. A headless run then never loads
// them, which took most of its start-up. The game's executable exports the engine's symbols for
// the module; the module holds the SDL back-end and nothing of the engine's core.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Backend;

class WindowModule {
public:
    static constexpr const char* FILE_NAME = "tamberlit-window.so";
    // The module's one entry: `Backend* tamberlit_window_backend()`, a new SDL back-end.
    static constexpr const char* ENTRY = "tamberlit_window_backend";

    // Where the module is looked for, in order: beside the executable (a build tree), then in the
    // installed library folder relative to it, then in the configured install prefix.
    static std::vector<std::string> candidatePaths(const std::string& executable);
    // A new window back-end from the first module found; nullptr, with one log line, when there is
    // none or it does not load.
    static std::unique_ptr<Backend> load();
};

} // namespace engine
