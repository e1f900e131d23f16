#pragma once
// The game's only way to the ad network: one interstitial, made and loading from construction,
// reloaded on demand and shown between screens; and the network's shared rewarded video, whose
// events go to the handlers its owner gives. The network is the owner scene's AdsProvider. The
// ad unit ids and the test device id are settings ("interstitialAdUnitId", "rewardedAdUnitId",
// "adsTestDeviceId"), read at every request.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/AdsProvider.hpp"

namespace engine {
class Object;
}

class AdsHelper {
public:
    using VideoHandler = AdEvent<RewardedVideoAd, AdEventArgs>::Handler;
    using RewardHandler = AdEvent<RewardedVideoAd, AdReward>::Handler;

    std::function<void()> showAdsCallback;       // run when the interstitial closes; unset: nothing
    RewardedVideoAd* rewardBasedVideo = nullptr; // the network's shared video, from setupRewardVideoAds
    std::unique_ptr<InterstitialAd> interstitial;

    // The ad network is that of the scene `owner` is in; the helper must not outlive that scene.
    explicit AdsHelper(engine::Object& owner);
    // Detaches the handlers it attached to the shared rewarded video, which outlives the helper.
    ~AdsHelper();
    AdsHelper(const AdsHelper&) = delete;
    AdsHelper& operator=(const AdsHelper&) = delete;

    // Makes a new interstitial for the interstitial unit and starts loading it.
    void RequestInterstitial();
    // A new request naming the test device.
    AdRequest createAdRequest() const;
    // Loads the interstitial again if it is not loaded; a loaded one is kept.
    void rerequestAds();
    void showAds();
    // Shows the loaded interstitial and runs `callback` when it closes; without a loaded one,
    // runs `callback` at once, so the caller never waits for an ad. `callback` replaces the
    // previous one either way.
    void showAds(std::function<void()> callback);
    void HandleInterstitialClosed(InterstitialAd& sender, const AdEventArgs& args);
    // A failed interstitial stays unloaded until the next rerequestAds().
    void HandleInterstitialFailedLoaded(InterstitialAd& sender, const AdEventArgs& args);

    // Takes the shared rewarded video, attaches the handlers and requests the first video.
    void setupRewardVideoAds(VideoHandler loaded, VideoHandler closed, RewardHandler rewarded);
    void registerVideoAdsEventHandler(VideoHandler loaded, VideoHandler closed, RewardHandler rewarded);
    void requestRewardVideo(const std::string& adUnitId);
    void requestRewardVideo();
    bool isRewardVideoLoaded() const;
    // Shows the rewarded video if one is loaded; otherwise nothing.
    void showVideoAds();

private:
    AdsProvider& provider_;
    struct VideoConnections {
        AdEvent<RewardedVideoAd, AdEventArgs>::Connection loaded = 0, closed = 0;
        AdEvent<RewardedVideoAd, AdReward>::Connection rewarded = 0;
    };
    std::vector<VideoConnections> videoConnections_;
};
