/*
 * Turns a provider name into a working analytics object: fromSettings reads the name from the
 * settings and hands it to create, which matches it exactly.
 */
#include "services/AnalyticsProvider.hpp"

#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "services/FileAnalyticsProvider.hpp"
#include "services/NoAnalyticsProvider.hpp"

std::unique_ptr<AnalyticsProvider> AnalyticsProvider::create(const std::string& name) {
    if (name == "file")
        return std::make_unique<FileAnalyticsProvider>(engine::Files::persistentDataPath() + "/" +
                                                       FileAnalyticsProvider::FILE_NAME);
    // "none" and unknown names share the return below, so callers get a provider, not null.
    if (name != "none") engine::Log::error("unknown analytics provider \"" + name + "\"; nothing will be logged");
    return std::make_unique<NoAnalyticsProvider>();
}

std::unique_ptr<AnalyticsProvider> AnalyticsProvider::fromSettings() {
    return create(engine::Settings::instance().getString(SETTING, DEFAULT_NAME));
}
