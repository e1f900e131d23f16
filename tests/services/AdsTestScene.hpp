#pragma once
// A headless scene for the ads tests: the real frame loop, the scene's ad provider chosen by the
// settings, an owner object for an AdsHelper, and taps and keys delivered through the back-end.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/HeadlessHarness.hpp"
#include "engine/Input.hpp"
#include "engine/Object.hpp"
#include "engine/Settings.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"
#include "engine/ui/RectTransform.hpp"
#include "services/AdsHelper.hpp"
#include "services/AdsProvider.hpp"

namespace ads_test {

using Overrides = std::map<std::string, std::string>;

// Every test starts from these, so neither the shipped file nor the environment changes a run.
inline const Overrides DEFAULT_SETTINGS = {
    {"adsProvider", "simulated"},
    {"adsFillRate", "1"},
    {"adsLoadDelaySeconds", "1"},
    {"adsVideoSeconds", "5"},
    {"adsFillSeed", "1"},
    {"interstitialAdUnitId", "test-interstitial"},
    {"rewardedAdUnitId", "test-rewarded"},
    {"adsTestDeviceId", "test-device"},
};

inline void configure(const Overrides& overrides = {}) {
    engine::Settings& s = engine::Settings::instance();
    s.clearOverrides();
    for (const auto& [key, value] : DEFAULT_SETTINGS) s.set(key, value);
    for (const auto& [key, value] : overrides) s.set(key, value);
}

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override { configure(); }
    void TearDown() override { engine::Settings::instance().clearOverrides(); }
};

enum class CloseBy { Tap, BackKey };

struct AdsScene {
    engine_test::HeadlessHarness harness;
    engine::Scene& scene = harness.scene;
    engine::Object& owner = scene.createObject("Menu");
    std::unique_ptr<AdsHelper> ads; // declared last: it goes before the scene

    AdsScene() { backend().init(harness.config); }

    AdsHelper& makeHelper() {
        ads = std::make_unique<AdsHelper>(owner);
        return *ads;
    }
    AdsProvider& provider() { return AdsProvider::of(scene); }
    engine::HeadlessBackend& backend() { return static_cast<engine::HeadlessBackend&>(harness.engine.backend()); }

    void frame() { harness.frame(); }
    void seconds(double s) { harness.frames(static_cast<int>(std::lround(s / engine_test::HeadlessHarness::DT))); }

    engine::Object* find(const std::string& path) const { return scene.root().find(path); }
    bool cardShown() const { return find("AdCard") != nullptr; }

    // Script events are due from time 0, so a fresh script is delivered in the next frame.
    void feed(std::vector<engine::ScriptedInput> events) {
        backend().setScript(std::move(events));
        frame();
    }
    // The finger down in one frame, up in the next; screen pixels, origin bottom-left.
    void tapAt(engine::Vec2 pixels) {
        engine::ScriptedInput e;
        e.position = pixels;
        e.kind = engine::ScriptedInput::Kind::Down;
        feed({e});
        e.kind = engine::ScriptedInput::Kind::Up;
        feed({e});
    }
    static engine::Vec2 centreOf(const engine::Object& element) {
        const auto placement = engine::RectTransform::placementOf(element);
        return placement.toPixels.apply(placement.rect.center());
    }
    void pressBack() {
        engine::ScriptedInput e;
        e.kind = engine::ScriptedInput::Kind::KeyDown;
        e.key = static_cast<int>(engine::Key::Back);
        feed({e});
        e.kind = engine::ScriptedInput::Kind::KeyUp;
        feed({e});
    }
    void close(CloseBy by) {
        if (by == CloseBy::BackKey) {
            pressBack();
            return;
        }
        const engine::Object* button = find("AdCard/Close");
        ASSERT_NE(button, nullptr);
        tapAt(centreOf(*button));
    }
};

// Records the rewarded video's events in the order they arrive.
struct VideoEvents {
    std::vector<std::string> seen;

    AdsHelper::VideoHandler loaded() {
        return [this](RewardedVideoAd&, const AdEventArgs&) { seen.push_back("loaded"); };
    }
    AdsHelper::VideoHandler closed() {
        return [this](RewardedVideoAd&, const AdEventArgs&) { seen.push_back("closed"); };
    }
    AdsHelper::RewardHandler rewarded() {
        return [this](RewardedVideoAd&, const AdReward& r) { seen.push_back(rewardedEntry(r.type, r.amount)); };
    }
    void setup(AdsHelper& ads) { ads.setupRewardVideoAds(loaded(), closed(), rewarded()); }

    static std::string rewardedEntry(const std::string& type, double amount) {
        return "rewarded " + type + " " + std::to_string(amount);
    }
};

} // namespace ads_test
