#pragma once
// The desktop's analytics: one JSON object per line appended to a file (JSON Lines), which a
// person or a script can read without any service behind it:
//   {"time":0.0,"session":"start"}
//   {"time":0.0,"screen":"LevelScene"}
//   {"time":41.317,"screen":"GamePlay -- Level 3"}
// "time" is seconds on the engine clock, to the millisecond; it starts again at 0 with every
// session, which the session line marks.
#include <string>

#include "services/AnalyticsProvider.hpp"

class FileAnalyticsProvider : public AnalyticsProvider {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";

    explicit FileAnalyticsProvider(std::string path);

    void startSession(double seconds) override;
    void logScreen(const std::string& name, double seconds) override;

    const std::string& path() const { return path_; }

private:
    void append(const char* key, const std::string& value, double seconds);

    std::string path_;
};
