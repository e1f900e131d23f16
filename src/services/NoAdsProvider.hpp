#pragma once
// The provider for builds and tests without ads: nothing ever fills. Every interstitial load
// fails (its failed-to-load event comes at the next step), the rewarded video never loads, and
// nothing is ever shown, so every flow takes its "no ad" path at once.
#include <memory>
#include <string>

#include "services/AdMailbox.hpp"
#include "services/AdsProvider.hpp"

class NoAdsProvider : public AdsProvider {
public:
    NoAdsProvider();
    ~NoAdsProvider() override;

    std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
    RewardedVideoAd& rewardedVideo() override { return *rewarded_; }
    bool isShowingAd() const override { return false; }
    void step() override { mailbox_.deliver(); }

private:
    AdMailbox mailbox_;
    std::unique_ptr<RewardedVideoAd> rewarded_;
};
