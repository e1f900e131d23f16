#pragma once
// The change list shipped in the resource root (CHANGELOG.md, written for players), as the
// changelog dialog shows it: plain lines, no markup.
#include <string>

namespace app {

inline constexpr const char* CHANGELOG_FILE = "CHANGELOG.md";

// The Markdown list as text: the top title goes (the dialog has its own), a release heading
// becomes its bare line, a "- " item a bullet; every other line stays as it is.
std::string changelogText(const std::string& markdown);
// The resource root's list as changelogText gives it; a short notice when it cannot be read.
std::string loadChangelog();

} // namespace app
