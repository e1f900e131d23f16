#pragma once
// The one resource root of the game: built-in songs (Music/, Test/), characters (characters/),
// the shipped settings (settings.json) and sounds. The build assembles it in <build>/resources;
// an install puts it in <prefix>/share/tamberlit/resources. It is found at run time, never through
// a path into the source tree, so a moved or installed binary runs alone. Charts are addressed
// without extension: "Music/TutorialInst" is <root>/Music/TutorialInst.chart.json and the MP3 that
// chart names, beside it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Files.hpp"

namespace engine {

class Chart;

class Resources {
public:
    // The folder given to setRoot (the app's --resources); otherwise the first of these that
    // holds a resource root: "resources" beside the executable, beside its parent folder (the
    // build tree's tests and benchmarks), the installed data folder relative to the executable
    // (../share/tamberlit/resources), and the data folder of the configured install prefix.
    static std::string root();
    static void setRoot(const std::string& dir);
    // The folders root() looks in, in order, for the executable at `exe`.
    static std::vector<std::string> candidateRoots(const std::string& exe);
    // Absolute path of a resource given relative to the root.
    static std::string path(const std::string& relative);

    [[nodiscard]] static std::optional<Bytes> readAll(const std::string& relative);
    // nullptr, with one log line, when the chart or its audio is missing or malformed.
    [[nodiscard]] static std::shared_ptr<Chart> loadChart(const std::string& chartPath);

    static constexpr const char* CHART_SUFFIX = ".chart.json";
};

} // namespace engine
