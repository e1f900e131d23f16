#include "services/NoAdsProvider.hpp"

#include "engine/Log.hpp"

namespace {

constexpr const char* NO_FILL = "no ads in this build";

class EmptyInterstitial : public InterstitialAd {
public:
    explicit EmptyInterstitial(AdMailbox& mailbox) : mailbox_(mailbox) {}

    void loadAd(const AdRequest&) override {
        mailbox_.post(life_, [this] { onAdFailedToLoad.emit(*this, AdEventArgs{NO_FILL}); });
    }
    bool isLoaded() const override { return false; }
    void show() override {}

private:
    AdMailbox& mailbox_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0); // its posted events go with it
};

// Its loads end in silence: the rewarded video has no failed-to-load event to report them by.
class EmptyRewardedVideo : public RewardedVideoAd {
public:
    void loadAd(const AdRequest&, const std::string&) override {}
    bool isLoaded() const override { return false; }
    void show() override {}
};

} // namespace

NoAdsProvider::NoAdsProvider() : rewarded_(std::make_unique<EmptyRewardedVideo>()) {
    engine::Log::info("ads: none (no ad is ever loaded)");
}

NoAdsProvider::~NoAdsProvider() = default;

std::unique_ptr<InterstitialAd> NoAdsProvider::createInterstitial(const std::string&) {
    return std::make_unique<EmptyInterstitial>(mailbox_);
}
