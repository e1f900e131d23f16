// The simulated ad network on its own: which loads fill, what becomes of a card someone else
// destroys, and an ad that goes away inside its own event.
#include "services/SimulatedAdsProvider.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AdsTestScene.hpp"
#include "engine/Random.hpp"

using ads_test::AdsScene;
using ads_test::CloseBy;
using ads_test::configure;

namespace {

using SimulatedAdsProviderTest = ads_test::SettingsFixture;

// Whether each of `loads` interstitial loads in a fresh scene filled.
std::vector<bool> fills(const std::string& seed, int loads) {
    configure({{"adsFillRate", "0.5"}, {"adsLoadDelaySeconds", "0"}, {"adsFillSeed", seed}});
    AdsScene s;
    auto ad = s.provider().createInterstitial("test-interstitial");
    std::vector<bool> out;
    for (int i = 0; i < loads; ++i) {
        ad->loadAd({});
        s.frame();
        out.push_back(ad->isLoaded());
    }
    return out;
}

TEST_F(SimulatedAdsProviderTest, FillsAreDecidedByTheirOwnSeed) {
    constexpr int LOADS = 32;
    const std::vector<bool> first = fills("7", LOADS);
    EXPECT_EQ(fills("7", LOADS), first);
    EXPECT_NE(fills("8", LOADS), first);
    const auto filled = std::count(first.begin(), first.end(), true);
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, LOADS);
}

TEST_F(SimulatedAdsProviderTest, LoadingDrawsNothingFromTheEngineGenerator) {
    configure({{"adsFillRate", "0.5"}, {"adsLoadDelaySeconds", "0"}});
    AdsScene s;
    auto ad = s.provider().createInterstitial("test-interstitial");
    engine::Random::seed(42);
    const std::uint64_t expected = engine::Random::next();
    engine::Random::seed(42);
    for (int i = 0; i < 16; ++i) {
        ad->loadAd({});
        s.frame();
        if (ad->isLoaded()) {
            ad->show();
            s.close(CloseBy::BackKey);
        }
    }
    EXPECT_EQ(engine::Random::next(), expected);
}

TEST_F(SimulatedAdsProviderTest, ACardDestroyedByTheGameClosesItsAdWithoutPaying) {
    AdsScene s;
    RewardedVideoAd& video = s.provider().rewardedVideo();
    std::vector<std::string> seen;
    video.onAdRewarded.connect([&seen](RewardedVideoAd&, const AdReward&) { seen.push_back("rewarded"); });
    video.onAdClosed.connect([&seen](RewardedVideoAd&, const AdEventArgs&) { seen.push_back("closed"); });
    video.loadAd({}, "test-rewarded");
    s.seconds(1.1);
    video.show();
    s.seconds(1.0);
    s.scene.destroy(*s.find("AdCard"));
    s.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(s.provider().isShowingAd());
    s.seconds(6.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"closed"}));

    // The network is free for the next ad.
    video.loadAd({}, "test-rewarded");
    s.seconds(1.1);
    video.show();
    EXPECT_TRUE(s.cardShown());
}

TEST_F(SimulatedAdsProviderTest, AnInterstitialReplacedInItsOwnClosedEventIsSafe) {
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    s.seconds(1.1);
    int closes = 0;
    // The callback makes a new interstitial, destroying the one whose event is being delivered.
    ads.showAds([&] {
        ++closes;
        ads.RequestInterstitial();
    });
    s.close(CloseBy::Tap);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(ads.interstitial->isLoaded());
    s.seconds(1.1);
    EXPECT_TRUE(ads.interstitial->isLoaded());
}

} // namespace
