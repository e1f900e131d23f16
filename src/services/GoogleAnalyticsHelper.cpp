/*
 * Stamps each session and screen event with the unscaled clock and forwards it to the provider,
 * which must be set before the first call.
 */
#include "services/GoogleAnalyticsHelper.hpp"

#include "engine/Time.hpp"

void GoogleAnalyticsHelper::awake() {
    // A provider assigned before awake is kept and the settings are not read.
    if (!googleAnalytics) googleAnalytics = AnalyticsProvider::fromSettings();
}

double GoogleAnalyticsHelper::now() const { return time().unscaledTime; }

void GoogleAnalyticsHelper::startSession() { googleAnalytics->startSession(now()); }

void GoogleAnalyticsHelper::logScreen(const std::string& name) { googleAnalytics->logScreen(name, now()); }

void GoogleAnalyticsHelper::logLevelScreen() { logScreen(LEVEL_SCREEN); }

void GoogleAnalyticsHelper::logGameplayScreen(int level) { logScreen(GAMEPLAY_SCREEN_PREFIX + std::to_string(level)); }
