#pragma once
// The menu's way to the analytics: a session per scene start and the screens the player sees.
// A component on the menu's object; its tracker is the provider the settings choose
// (AnalyticsProvider), made when the component is added (a scene may put another in its place).
//
// Times are the engine clock's unscaled seconds since the engine started: deterministic in
// headless runs (so tests can check them) and untouched by slow motion or pauses of game time.
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "services/AnalyticsProvider.hpp"

class GoogleAnalyticsHelper : public engine::Component {
public:
    static constexpr const char* LEVEL_SCREEN = "LevelScene";
    static constexpr const char* GAMEPLAY_SCREEN_PREFIX = "GamePlay -- Level ";

    std::unique_ptr<AnalyticsProvider> googleAnalytics;

    void awake() override;

    void startSession();
    void logScreen(const std::string& name);
    // The song list.
    void logLevelScreen();
    // A song's play screen, by the song's level number.
    void logGameplayScreen(int level);

private:
    double now() const;
};
