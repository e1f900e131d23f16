#include "services/SimulatedAdsProvider.hpp"

#include <algorithm>
#include <functional>

#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/Settings.hpp"

namespace {

float setting(const char* key, float fallback, float lo, float hi) {
    return std::clamp(engine::Settings::instance().getFloat(key, fallback), lo, hi);
}

constexpr float NO_LIMIT = 1e9f;

} // namespace

class SimulatedAdsProvider::Ad {
public:
    Ad(SimulatedAdsProvider& network, const char* kind) : network_(network), kind_(kind) {
        network_.ads_.push_back(this);
    }
    virtual ~Ad() {
        if (network_.cardOwner_ == this) network_.closeCard();
        std::erase(network_.ads_, this);
    }
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    void load(const AdRequest& request, const std::string& adUnitId) {
        if (state_ == State::Showing || state_ == State::Loading) {
            engine::Log::debug(std::string("ads: ") + kind_ + " load ignored, one is " +
                               (state_ == State::Showing ? "on screen" : "on its way"));
            return;
        }
        // Drawn first, so an empty unit id does not shift the decisions of later loads.
        const bool lucky = network_.dice_.fills(setting("adsFillRate", DEFAULT_FILL_RATE, 0.0f, 1.0f));
        state_ = State::Loading;
        unit_ = adUnitId;
        testAd_ = !request.testDevices.empty();
        failure_ = adUnitId.empty() ? "no ad unit id" : lucky ? "" : "no fill";
        dueAt_ = network_.scene_.time().unscaledTime +
                 setting("adsLoadDelaySeconds", DEFAULT_LOAD_DELAY_SECONDS, 0.0f, NO_LIMIT);
    }
    bool loaded() const { return state_ == State::Loaded; }

    void present() {
        if (state_ != State::Loaded) {
            engine::Log::debug(std::string("ads: no ") + kind_ + " loaded to show");
            return;
        }
        if (network_.card_) {
            engine::Log::warn(std::string("ads: ") + kind_ + " not shown, another ad is on screen");
            return;
        }
        state_ = State::Showing;
        network_.openCard(*this, cardKind(), testAd_);
    }

    // The provider's step: a load whose time has come gets its answer.
    void advance(double now) {
        if (state_ != State::Loading || now < dueAt_) return;
        const bool filled = failure_.empty();
        state_ = filled ? State::Loaded : State::Idle;
        engine::Log::debug(std::string("ads: ") + kind_ + (filled ? " loaded" : " failed to load: " + failure_) +
                           " (unit " + unit_ + ")");
        loadEnded(filled, failure_);
    }
    // The provider's step: the card's video ran out.
    void paid() { cardPaid(); }
    // The provider's step: the card has gone. The ad was shown and must be loaded again.
    void closed() {
        state_ = State::Idle;
        cardClosed();
    }

protected:
    virtual AdCard::Kind cardKind() const = 0;
    virtual void loadEnded(bool filled, const std::string& failure) = 0;
    virtual void cardPaid() {}
    virtual void cardClosed() = 0;

    // Delivers `event` at the end of the provider's step, unless this ad is gone by then.
    void post(std::function<void()> event) { network_.mailbox_.post(life_, std::move(event)); }

private:
    enum class State { Idle, Loading, Loaded, Showing };

    SimulatedAdsProvider& network_;
    const char* kind_; // for the log
    State state_ = State::Idle;
    double dueAt_ = 0; // unscaled engine time the load in flight is answered, seconds
    std::string unit_;
    std::string failure_; // why the load in flight will fail; empty: it fills
    bool testAd_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

namespace {

class SimulatedInterstitial : public InterstitialAd, public SimulatedAdsProvider::Ad {
public:
    SimulatedInterstitial(SimulatedAdsProvider& network, std::string adUnitId)
        : Ad(network, "interstitial"), unit_(std::move(adUnitId)) {}

    void loadAd(const AdRequest& request) override { load(request, unit_); }
    bool isLoaded() const override { return loaded(); }
    void show() override { present(); }

protected:
    AdCard::Kind cardKind() const override { return AdCard::Kind::Interstitial; }
    void loadEnded(bool filled, const std::string& failure) override {
        if (!filled) post([this, failure] { onAdFailedToLoad.emit(*this, AdEventArgs{failure}); });
    }
    void cardClosed() override {
        post([this] { onAdClosed.emit(*this, AdEventArgs{}); });
    }

private:
    std::string unit_;
};

// The video has no failed-to-load event: a load that fails leaves it unloaded, in silence.
class SimulatedRewardedVideo : public RewardedVideoAd, public SimulatedAdsProvider::Ad {
public:
    explicit SimulatedRewardedVideo(SimulatedAdsProvider& network) : Ad(network, "rewarded video") {}

    void loadAd(const AdRequest& request, const std::string& adUnitId) override { load(request, adUnitId); }
    bool isLoaded() const override { return loaded(); }
    void show() override { present(); }

protected:
    AdCard::Kind cardKind() const override { return AdCard::Kind::RewardedVideo; }
    void loadEnded(bool filled, const std::string&) override {
        if (filled) post([this] { onAdLoaded.emit(*this, AdEventArgs{}); });
    }
    void cardPaid() override {
        post([this] {
            onAdRewarded.emit(*this, AdReward{SimulatedAdsProvider::REWARD_TYPE, SimulatedAdsProvider::REWARD_AMOUNT});
        });
    }
    void cardClosed() override {
        post([this] { onAdClosed.emit(*this, AdEventArgs{}); });
    }
};

} // namespace

SimulatedAdsProvider::SimulatedAdsProvider(engine::Scene& scene)
    : scene_(scene), dice_(static_cast<std::uint64_t>(
                         engine::Settings::instance().getInt("adsFillSeed", static_cast<int>(DEFAULT_FILL_SEED)))),
      rewarded_(std::make_unique<SimulatedRewardedVideo>(*this)) {
    engine::Log::info("ads: simulated network");
}

SimulatedAdsProvider::~SimulatedAdsProvider() {
    rewarded_.reset();
    card_.reset();
}

std::unique_ptr<InterstitialAd> SimulatedAdsProvider::createInterstitial(const std::string& adUnitId) {
    return std::make_unique<SimulatedInterstitial>(*this, adUnitId);
}

RewardedVideoAd& SimulatedAdsProvider::rewardedVideo() { return *rewarded_; }

// Only posting happens before the mailbox is delivered, so no handler runs while the ads are
// being walked, and every state change of this step is in place when the handlers run.
void SimulatedAdsProvider::step() {
    const double now = scene_.time().unscaledTime;
    for (Ad* ad : ads_) ad->advance(now);
    if (card_) {
        const AdCard::Outcome outcome = card_->step();
        Ad& owner = *cardOwner_;
        if (outcome.paid) owner.paid();
        if (outcome.closed) {
            closeCard();
            owner.closed();
        }
    }
    mailbox_.deliver();
}

void SimulatedAdsProvider::objectDestroyed(engine::Object& object) {
    if (card_) card_->forget(object);
}

void SimulatedAdsProvider::openCard(Ad& owner, AdCard::Kind kind, bool testAd) {
    const float videoSeconds =
        kind == AdCard::Kind::RewardedVideo ? setting("adsVideoSeconds", DEFAULT_VIDEO_SECONDS, 0.0f, NO_LIMIT) : 0.0f;
    card_ = std::make_unique<AdCard>(scene_, kind, videoSeconds, testAd);
    cardOwner_ = &owner;
}

void SimulatedAdsProvider::closeCard() {
    card_.reset();
    cardOwner_ = nullptr;
}
