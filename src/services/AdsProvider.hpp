#pragma once
// The ad network as the game sees it: interstitials made for an ad unit, and one shared rewarded
// video. The network behind it is chosen at run time by the "adsProvider" setting: "simulated"
// (the desktop stand-in, SimulatedAdsProvider) or "none" (NoAdsProvider, which never fills).
//
// Every event is delivered from the provider's per-frame step, on the main thread, never from
// inside the call that caused it: a handler may call back into the ads without re-entering them.
// The step runs with the tweens, after the updates and the scheduler, so an event caused by a
// call made in an update arrives later in that same frame at the earliest.
#include <memory>
#include <string>
#include <vector>

#include "services/AdEvent.hpp"

namespace engine {
class Object;
class Scene;
} // namespace engine

// What a load asks the network for.
struct AdRequest {
    std::vector<std::string> testDevices; // devices that must only ever get test ads
};

// What a watched rewarded video pays, as the network's ad unit says.
struct AdReward {
    std::string type;
    double amount = 0;
};

// The record of loaded, closed and failed-to-load events.
struct AdEventArgs {
    std::string message; // failed to load: why; otherwise empty
};

// A full-screen ad shown between screens. It is shown once per load: after it closes it is
// unloaded until it is loaded again.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;

    // Asks the network for a fresh ad: a loaded one is dropped, a load in flight is kept, and an
    // ad on screen is left alone.
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    // Shows the loaded ad; does nothing when none is loaded.
    virtual void show() = 0;

    AdEvent<InterstitialAd, AdEventArgs> onAdClosed;
    AdEvent<InterstitialAd, AdEventArgs> onAdFailedToLoad;
};

// The network's one rewarded video: it pays when watched to the end, and nothing when closed
// before. The reward, when earned, is always reported before the closing of the same video.
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;

    // Same rules as InterstitialAd::loadAd, for the given ad unit.
    virtual void loadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;

    AdEvent<RewardedVideoAd, AdEventArgs> onAdLoaded;
    AdEvent<RewardedVideoAd, AdEventArgs> onAdClosed;
    AdEvent<RewardedVideoAd, AdReward> onAdRewarded;
};

class AdsProvider {
public:
    static constexpr const char* SETTING = "adsProvider";
    static constexpr const char* DEFAULT_NAME = "simulated";

    virtual ~AdsProvider() = default;

    // An interstitial for `adUnitId`. It must not outlive the provider (the scene) that made it.
    virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
    // The shared rewarded video, owned by the provider.
    virtual RewardedVideoAd& rewardedVideo() = 0;
    // An ad covers the screen; the game should leave the player's input alone meanwhile.
    virtual bool isShowingAd() const = 0;

    // Once per frame: advances loads and the ad on screen, then delivers their events.
    virtual void step() = 0;
    // Told about every destroyed object, so a provider drawing into the scene can let go of it.
    virtual void objectDestroyed(engine::Object&) {}

    // The scene's provider, made on first use from the "adsProvider" setting and stepped by the
    // scene every frame until the scene goes.
    static AdsProvider& of(engine::Scene& scene);
    // A provider by name; an unknown name gives NoAdsProvider (and an error in the log).
    static std::unique_ptr<AdsProvider> create(const std::string& name, engine::Scene& scene);
};
