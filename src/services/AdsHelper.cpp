/*
 * Turns the game's ad calls into requests to the provider of the owner's scene. The interstitial
 * is owned here and requested on construction, while the rewarded video is borrowed from the
 * provider and stays null until setupRewardVideoAds() runs. A single callback slot carries what
 * the caller wants done once the interstitial closes.
 */
#include "services/AdsHelper.hpp"

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Settings.hpp"
#include "services/Helpers.hpp"

namespace {

std::string setting(const char* key) { return engine::Settings::instance().getString(key); }

} // namespace

AdsHelper::AdsHelper(engine::Object& owner) : provider_(AdsProvider::of(owner.scene())) { RequestInterstitial(); }

// Without this the shared video would keep calling handlers after the helper is gone. The
// interstitial needs no such step, as it is destroyed along with its events.
AdsHelper::~AdsHelper() {
    if (!rewardBasedVideo) return;
    for (const VideoConnections& c : videoConnections_) {
        rewardBasedVideo->onAdLoaded.disconnect(c.loaded);
        rewardBasedVideo->onAdClosed.disconnect(c.closed);
        rewardBasedVideo->onAdRewarded.disconnect(c.rewarded);
    }
}

void AdsHelper::RequestInterstitial() {
    engine::Log::debug("request ads");
    // Assigning here destroys any earlier interstitial together with its handlers, so a repeated
    // call does not leave two sets attached.
    interstitial = provider_.createInterstitial(setting("interstitialAdUnitId"));
    interstitial->onAdClosed.connect(
        [this](InterstitialAd& sender, const AdEventArgs& args) { HandleInterstitialClosed(sender, args); });
    interstitial->onAdFailedToLoad.connect(
        [this](InterstitialAd& sender, const AdEventArgs& args) { HandleInterstitialFailedLoaded(sender, args); });
    // Loading starts only after the handlers are attached, so they are in place for whatever this
    // load reports.
    interstitial->loadAd(createAdRequest());
}

AdRequest AdsHelper::createAdRequest() const {
    AdRequest request;
    if (std::string device = setting("adsTestDeviceId"); !device.empty()) request.testDevices.push_back(device);
    return request;
}

void AdsHelper::rerequestAds() {
    // Reloads the same object, so the handlers attached in RequestInterstitial() still apply.
    if (interstitial && !interstitial->isLoaded()) interstitial->loadAd(createAdRequest());
}

void AdsHelper::showAds() { showAds(nullptr); }

void AdsHelper::showAds(std::function<void()> callback) {
    showAdsCallback = callback;
    if (interstitial && interstitial->isLoaded())
        interstitial->show();
    else
        Helpers::Callback(callback);
}

void AdsHelper::HandleInterstitialClosed(InterstitialAd&, const AdEventArgs&) {
    // A copy: the callback may store a new one while it runs.
    const std::function<void()> callback = showAdsCallback;
    Helpers::Callback(callback);
}

void AdsHelper::HandleInterstitialFailedLoaded(InterstitialAd&, const AdEventArgs& args) {
    engine::Log::debug("interstitial failed to load: " + args.message);
}

void AdsHelper::setupRewardVideoAds(VideoHandler loaded, VideoHandler closed, RewardHandler rewarded) {
    rewardBasedVideo = &provider_.rewardedVideo();
    // Attached before the first request, so the loaded handler is there when that video arrives.
    registerVideoAdsEventHandler(std::move(loaded), std::move(closed), std::move(rewarded));
    requestRewardVideo(setting("rewardedAdUnitId"));
}

// Each call adds another set of handlers beside the earlier ones; every set is recorded so that
// the destructor can detach them all.
void AdsHelper::registerVideoAdsEventHandler(VideoHandler loaded, VideoHandler closed, RewardHandler rewarded) {
    if (!rewardBasedVideo) return;
    VideoConnections c;
    c.closed = rewardBasedVideo->onAdClosed.connect(std::move(closed));
    c.rewarded = rewardBasedVideo->onAdRewarded.connect(std::move(rewarded));
    c.loaded = rewardBasedVideo->onAdLoaded.connect(std::move(loaded));
    videoConnections_.push_back(c);
}

void AdsHelper::requestRewardVideo(const std::string& adUnitId) {
    if (!rewardBasedVideo) {
        engine::Log::warn("rewarded video requested before setupRewardVideoAds");
        return;
    }
    rewardBasedVideo->loadAd(createAdRequest(), adUnitId);
}

void AdsHelper::requestRewardVideo() { requestRewardVideo(setting("rewardedAdUnitId")); }

// False before setupRewardVideoAds(), which also keeps showVideoAds() from using a null pointer.
bool AdsHelper::isRewardVideoLoaded() const { return rewardBasedVideo && rewardBasedVideo->isLoaded(); }

void AdsHelper::showVideoAds() {
    if (isRewardVideoLoaded()) rewardBasedVideo->show();
}
