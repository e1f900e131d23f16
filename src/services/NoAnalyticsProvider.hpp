#pragma once
// The provider for tests and builds that must leave no trace: every event is dropped.
#include "services/AnalyticsProvider.hpp"

class NoAnalyticsProvider : public AnalyticsProvider {
public:
    void startSession(double) override {}
    void logScreen(const std::string&, double) override {}
};
