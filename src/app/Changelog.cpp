/*
 * Turns the shipped Markdown change list into plain text for display: loadChangelog reads the
 * bytes and changelogText filters them line by line.
 */
#include "app/Changelog.hpp"

#include <sstream>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"

namespace app {

std::string changelogText(const std::string& markdown) {
    std::istringstream in(markdown);
    std::string out;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // getline cuts at the newline only, so a CRLF file leaves a carriage return that would
        // keep blank lines from counting as empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("# ")) continue;
        if (line.starts_with("## "))
            line.erase(0, 3);
        else if (line.starts_with("- "))
            line = "\u2022 " + line.substr(2);
        // Blank lines before the first line of text would only push it down.
        if (first && line.empty()) continue;
        // The break goes before each line but the first: "# T", "", "## 1.0", "- a" gives "1.0", a
        // break, then the bulleted "a".
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

std::string loadChangelog() {
    auto bytes = engine::Resources::readAll(CHANGELOG_FILE);
    if (!bytes) {
        engine::Log::warn(std::string("no ") + CHANGELOG_FILE + " in the resources");
        return "The list of changes is missing from this installation.";
    }
    return changelogText(std::string(bytes->begin(), bytes->end()));
}

} // namespace app
