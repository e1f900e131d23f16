#pragma once
// The analytics service as the game sees it: sessions and screen views. The service behind it is
// chosen at run time by the "analyticsProvider" setting: "file" (FileAnalyticsProvider, a JSON
// line per event in the data folder) or "none" (NoAnalyticsProvider, which drops everything).
#include <memory>
#include <string>

class AnalyticsProvider {
public:
    static constexpr const char* SETTING = "analyticsProvider";
    static constexpr const char* DEFAULT_NAME = "file";

    virtual ~AnalyticsProvider() = default;

    // `seconds` is when it happened on the engine clock (see GoogleAnalyticsHelper).
    virtual void startSession(double seconds) = 0;
    virtual void logScreen(const std::string& name, double seconds) = 0;

    // A provider by name; an unknown name gives NoAnalyticsProvider (and an error in the log).
    static std::unique_ptr<AnalyticsProvider> create(const std::string& name);
    // The provider the settings ask for.
    static std::unique_ptr<AnalyticsProvider> fromSettings();
};
