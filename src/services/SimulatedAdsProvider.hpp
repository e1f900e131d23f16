#pragma once
// The desktop stand-in for an ad network. Loads take engine time and fill or not as the
// settings say; a shown ad is a full-screen card (AdCard) that the player closes, and a rewarded
// video counts down on it and pays when it runs out. Settings, read at every load and show so an
// override takes effect at once (TAMBERLIT_ADSFILLRATE, ...):
//   adsFillRate          share of loads that get an ad, 0..1 (default 1)
//   adsLoadDelaySeconds  engine seconds from a load to its answer (default 1)
//   adsVideoSeconds      length of a rewarded video, engine seconds (default 5)
//   adsFillSeed          seed of the fill decisions, read once when the provider is made (default 1)
// Time is the unscaled engine clock, so headless runs are deterministic and a paused game does
// not stall an ad. A load with an empty ad unit id fails, as a real network's would.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/AdCard.hpp"
#include "services/AdFillDice.hpp"
#include "services/AdMailbox.hpp"
#include "services/AdsProvider.hpp"

namespace engine {
class Scene;
}

class SimulatedAdsProvider : public AdsProvider {
public:
    static constexpr float DEFAULT_FILL_RATE = 1.0f;
    static constexpr float DEFAULT_LOAD_DELAY_SECONDS = 1.0f;
    static constexpr float DEFAULT_VIDEO_SECONDS = 5.0f;
    static constexpr std::uint64_t DEFAULT_FILL_SEED = 1;
    // What a watched video pays; the network's ad unit would say so.
    static constexpr const char* REWARD_TYPE = "coins";
    static constexpr double REWARD_AMOUNT = 1;

    explicit SimulatedAdsProvider(engine::Scene& scene);
    ~SimulatedAdsProvider() override;

    std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
    RewardedVideoAd& rewardedVideo() override;
    bool isShowingAd() const override { return card_ != nullptr; }
    void step() override;
    void objectDestroyed(engine::Object& object) override;

    // One ad's load and show state, shared by both kinds of ad (defined with the provider).
    class Ad;

private:
    void openCard(Ad& owner, AdCard::Kind kind, bool testAd);
    void closeCard();

    engine::Scene& scene_;
    AdFillDice dice_;
    AdMailbox mailbox_;
    std::vector<Ad*> ads_; // every live ad, in creation order
    std::unique_ptr<AdCard> card_;
    Ad* cardOwner_ = nullptr;
    // Declared last so it goes first, while the members it unregisters from are still there.
    std::unique_ptr<RewardedVideoAd> rewarded_;
};
