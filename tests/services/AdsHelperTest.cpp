// AdsHelper over the simulated ad network and the empty one, in a real headless scene: when the
// interstitial can be shown and when its callback runs, what reloads it, what a rewarded video
// pays and in which order its events come, and the card the player sees and closes.
#include "services/AdsHelper.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AdsTestScene.hpp"
#include "engine/Component.hpp"
#include "engine/Log.hpp"
#include "engine/render/Text.hpp"
#include "services/AdCard.hpp"
#include "services/SimulatedAdsProvider.hpp"

using ads_test::AdsScene;
using ads_test::CloseBy;
using ads_test::configure;
using ads_test::Overrides;
using ads_test::VideoEvents;

namespace {

using AdsHelperTest = ads_test::SettingsFixture;

// Built with the same helper that VideoEvents uses to record a reward, so both sides format the
// amount through std::to_string(double) and can be compared as plain strings.
const std::string PAID =
    VideoEvents::rewardedEntry(SimulatedAdsProvider::REWARD_TYPE, SimulatedAdsProvider::REWARD_AMOUNT);

// Each case sets the device id before the helper is built. An empty id has to give an empty test
// device list, not a list holding one empty string, and the card's badge then drops the word TEST.
TEST_F(AdsHelperTest, ConstructionRequestsAnInterstitialNamingTheTestDevice) {
    struct Case {
        std::string device;
        std::vector<std::string> testDevices;
        std::string badge; // what the card says of itself
    };
    const Case cases[] = {
        {"test-device", {"test-device"}, "TEST AD"},
        {"", {}, "AD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("device \"" + c.device + "\"");
        configure({{"adsTestDeviceId", c.device}});
        AdsScene s;
        // The capture has to exist before makeHelper, because the request is logged while the
        // helper is being constructed.
        engine::LogCapture log;
        AdsHelper& ads = s.makeHelper();
        EXPECT_EQ(log.count("request ads"), 1);
        ASSERT_NE(ads.interstitial, nullptr);
        EXPECT_EQ(ads.createAdRequest().testDevices, c.testDevices);

        // The default load delay is 1 second, so 1.1 seconds leaves a few frames of margin after
        // the load is due.
        s.seconds(1.1);
        ASSERT_TRUE(ads.interstitial->isLoaded());
        ads.showAds();
        const engine::Object* badge = s.find("AdCard/Badge/Label");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->get<engine::Text>()->text, c.badge);
    }
}

// The wait in each case is measured against that case's load delay: 0.5 s falls short of the
// default 1 s and 2.5 s falls short of 3 s, while 1.1 s is past it. The last three cases wait 2 s,
// well beyond the delay, so it is the missing fill, unit id or network that keeps them unloaded,
// not the time.
TEST_F(AdsHelperTest, ShowAdsCallsBackAtOnceWithoutALoadedInterstitialAndOnCloseWithOne) {
    struct Case {
        std::string name;
        Overrides settings;
        double waitSeconds; // before showAds
        bool loaded;
        CloseBy closeBy = CloseBy::Tap;
    };
    const std::vector<Case> cases = {
        {"before the load delay", {}, 0.5, false},
        {"after the load delay, closed by a tap", {}, 1.1, true, CloseBy::Tap},
        {"after the load delay, closed by the back key", {}, 1.1, true, CloseBy::BackKey},
        {"a longer load delay", {{"adsLoadDelaySeconds", "3"}}, 2.5, false},
        {"no fill", {{"adsFillRate", "0"}}, 2.0, false},
        {"no ad unit id", {{"interstitialAdUnitId", ""}}, 2.0, false},
        {"no ads at all", {{"adsProvider", "none"}}, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.settings);
        AdsScene s;
        AdsHelper& ads = s.makeHelper();
        s.seconds(c.waitSeconds);
        EXPECT_EQ(ads.interstitial->isLoaded(), c.loaded);

        int calls = 0;
        ads.showAds([&calls] { ++calls; });
        if (!c.loaded) {
            // The count is read before any frame has run, so the callback must have been called
            // inside showAds itself. The second check after the frame shows that it is not called
            // again and that no card turns up late.
            EXPECT_EQ(calls, 1);
            s.frame();
            EXPECT_FALSE(s.cardShown());
            EXPECT_FALSE(s.provider().isShowingAd());
            EXPECT_EQ(calls, 1);
            continue;
        }
        EXPECT_EQ(calls, 0);
        s.seconds(3.0); // the card stays until the player closes it
        EXPECT_TRUE(s.cardShown());
        EXPECT_TRUE(s.provider().isShowingAd());
        EXPECT_EQ(calls, 0);
        // Closing takes two frames, one for the press and one for the release, and the callback
        // has to have run by the end of them.
        s.close(c.closeBy);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(s.cardShown());
        EXPECT_FALSE(s.provider().isShowingAd());
        // An interstitial is shown once per load.
        EXPECT_FALSE(ads.interstitial->isLoaded());
        // Two more seconds is twice the load delay, enough to show that nothing left over from the
        // closed ad runs the callback a second time.
        s.seconds(2.0);
        EXPECT_EQ(calls, 1);
    }
}

// A callback that has already run must not come back when a later ad closes. The first one runs at
// once, the second show passes none, and the third passes one that must wait for its own close.
TEST_F(AdsHelperTest, TheCallbackSlotHoldsTheMostRecentCallback) {
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    std::vector<std::string> calls;
    ads.showAds([&calls] { calls.push_back("first"); }); // nothing loaded yet: runs at once
    s.seconds(1.1);

    ads.showAds(); // the results screen stores none
    s.close(CloseBy::Tap);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

    // The ad just closed is spent, so without this request the next showAds would find nothing
    // loaded and run "second" immediately, failing the check made before the close.
    ads.rerequestAds();
    s.seconds(1.1);
    ads.showAds([&calls] { calls.push_back("second"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    s.close(CloseBy::BackKey);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AdsHelperTest, RerequestAdsKeepsALoadedOrLoadingInterstitial) {
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    // The two waits add up to 1.1 s from construction, just past the 1 s delay. Had rerequestAds
    // restarted the load at 0.6 s, only 0.5 s of the new delay would have passed and the ad would
    // still be unloaded.
    s.seconds(0.6);
    ads.rerequestAds(); // a load on its way is not started again
    s.seconds(0.5);
    ASSERT_TRUE(ads.interstitial->isLoaded());

    // Kept only to compare identity: the same address afterwards shows that rerequestAds left the
    // InterstitialAd object in place instead of building another.
    const InterstitialAd* before = ads.interstitial.get();
    ads.rerequestAds(); // a fresh load would drop the loaded ad for a second
    EXPECT_TRUE(ads.interstitial->isLoaded());
    s.frame();
    EXPECT_TRUE(ads.interstitial->isLoaded());
    EXPECT_EQ(ads.interstitial.get(), before);

    // Once shown and closed it is unloaded, and the next rerequestAds loads it again.
    ads.showAds();
    s.close(CloseBy::Tap);
    EXPECT_FALSE(ads.interstitial->isLoaded());
    ads.rerequestAds();
    // The delay counts afresh from the rerequest: at 0.9 s the ad is still due, and at 1.1 s it
    // has arrived.
    s.seconds(0.9);
    EXPECT_FALSE(ads.interstitial->isLoaded());
    s.seconds(0.2);
    EXPECT_TRUE(ads.interstitial->isLoaded());
}

TEST_F(AdsHelperTest, AFailedInterstitialStaysUnloadedUntilRerequestAds) {
    configure({{"adsFillRate", "0"}});
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    int failures = 0;
    // The load was started by the constructor, but its answer is a second away, so a handler
    // connected here still hears the failure.
    ads.interstitial->onAdFailedToLoad.connect([&failures](InterstitialAd&, const AdEventArgs&) { ++failures; });
    s.seconds(1.1);
    EXPECT_EQ(failures, 1);

    // Five seconds with fill restored covers several load delays. An automatic retry would have
    // succeeded in that time, so staying unloaded shows that only the explicit request starts
    // another load.
    engine::Settings::instance().set("adsFillRate", "1"); // the network has ads again
    s.seconds(5.0);
    EXPECT_FALSE(ads.interstitial->isLoaded());
    EXPECT_EQ(failures, 1);

    ads.rerequestAds();
    s.seconds(1.1);
    EXPECT_TRUE(ads.interstitial->isLoaded());
    EXPECT_EQ(failures, 1);
}

// With no delay the answer is ready as early as it can be, which is when delivering it from inside
// the loading call would be tempting. Handlers connected after that call would then miss it, so
// the answer has to wait for the next frame.
TEST_F(AdsHelperTest, EventsArriveFromTheFrameNeverFromTheCallThatCausedThem) {
    struct Case {
        std::string name;
        Overrides settings;
        int interstitialFailures; // in the first frame
        std::vector<std::string> video;
    };
    const std::vector<Case> cases = {
        {"no ads at all", {{"adsProvider", "none"}}, 1, {}},
        {"no delay, no fill", {{"adsLoadDelaySeconds", "0"}, {"adsFillRate", "0"}}, 1, {}},
        {"no delay, fill", {{"adsLoadDelaySeconds", "0"}}, 0, {"loaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.settings);
        AdsScene s;
        // Stays true while the helper is built and the video is set up. The handlers capture it by
        // reference, so an event delivered from inside either call fails their check.
        bool inCall = true;
        AdsHelper& ads = s.makeHelper();
        // Attached after the call that loads: it still hears the answer.
        int failures = 0;
        ads.interstitial->onAdFailedToLoad.connect([&](InterstitialAd&, const AdEventArgs& args) {
            EXPECT_FALSE(inCall);
            EXPECT_FALSE(args.message.empty());
            ++failures;
        });
        std::vector<std::string> video;
        ads.setupRewardVideoAds(
            [&](RewardedVideoAd&, const AdEventArgs&) {
                EXPECT_FALSE(inCall);
                video.push_back("loaded");
            },
            {}, {});
        inCall = false;
        // Nothing may have arrived yet, although both loads have been requested. The single frame
        // that follows must deliver the whole answer for each case.
        EXPECT_EQ(failures, 0);
        EXPECT_TRUE(video.empty());
        s.frame();
        EXPECT_EQ(failures, c.interstitialFailures);
        EXPECT_EQ(video, c.video);
    }
}

// For a 5 s video the watched path stops at 1.5 s, 4.5 s and 5.5 s, so the reward must fall
// between the last two. The early path closes at 1.5 + 1.0 = 2.5 s. With timeScale 0 the same
// times must hold, so neither the load nor the countdown may depend on scaled game time.
TEST_F(AdsHelperTest, ARewardedVideoPaysOnlyWhenWatchedToTheEndAndBeforeItCloses) {
    struct Case {
        std::string name;
        float videoSeconds;
        bool watched; // to the end; otherwise closed at half its length
        CloseBy closeBy;
        float timeScale = 1.0f;
    };
    const std::vector<Case> cases = {
        {"watched, closed by a tap", 5.0f, true, CloseBy::Tap},
        {"watched, closed by the back key", 5.0f, true, CloseBy::BackKey},
        {"closed early by a tap", 5.0f, false, CloseBy::Tap},
        {"closed early by the back key", 5.0f, false, CloseBy::BackKey},
        {"a two-second video, watched", 2.0f, true, CloseBy::Tap},
        {"watched while the game is paused", 5.0f, true, CloseBy::Tap, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure({{"adsVideoSeconds", std::to_string(c.videoSeconds)}});
        AdsScene s;
        s.scene.time().timeScale = c.timeScale;
        AdsHelper& ads = s.makeHelper();
        VideoEvents events;
        events.setup(ads);
        s.seconds(1.1);
        ASSERT_EQ(events.seen, (std::vector<std::string>{"loaded"}));
        ASSERT_TRUE(ads.isRewardVideoLoaded());

        ads.showVideoAds();
        const engine::Object* countdown = s.find("AdCard/Countdown");
        ASSERT_NE(countdown, nullptr);
        // This reference points into the card, so it is valid only while the card exists. Its last
        // use comes before the close.
        const engine::Text& countdownText = *countdown->get<engine::Text>();
        EXPECT_EQ(countdownText.text, std::to_string(static_cast<int>(c.videoSeconds)));
        s.seconds(1.5);
        // The countdown rounds the remaining time up: after 1.5 s a 5 s video has 3.5 s left and
        // shows 4, and a 2 s video has 0.5 s left and shows 1.
        EXPECT_EQ(countdownText.text, std::to_string(static_cast<int>(c.videoSeconds) - 1));

        if (c.watched) {
            s.seconds(c.videoSeconds - 2.0);
            EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded"})) << "paid before the end";
            s.seconds(1.0);
            EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded", PAID}));
            EXPECT_EQ(countdownText.text, AdCard::EARNED_TEXT);
            s.seconds(2.0); // the card waits for the player
            EXPECT_TRUE(s.cardShown());
        } else {
            s.seconds(c.videoSeconds / 2 - 1.5);
        }
        s.close(c.closeBy);
        const std::vector<std::string> expected = c.watched ? std::vector<std::string>{"loaded", PAID, "closed"}
                                                            : std::vector<std::string>{"loaded", "closed"};
        EXPECT_EQ(events.seen, expected);
        EXPECT_FALSE(s.cardShown());
        EXPECT_FALSE(ads.isRewardVideoLoaded());
        // For a video closed at 2.5 s of 5, this wait runs past the moment at which it would have
        // paid, so a timer still running after the close would show up as an extra entry.
        s.seconds(c.videoSeconds); // nothing pays later either
        EXPECT_EQ(events.seen, expected);
    }
}

// Three rounds of waiting, showing and requesting again make sure that a later attempt does not
// slip through. The event list has to stay empty, so a refused show must not report a close
// either.
TEST_F(AdsHelperTest, WithoutFillNoVideoIsEverLoadedOrShown) {
    const Overrides cases[] = {{{"adsFillRate", "0"}}, {{"adsProvider", "none"}}, {{"rewardedAdUnitId", ""}}};
    for (const Overrides& settings : cases) {
        // Each case overrides exactly one setting, so the first map entry names it completely.
        SCOPED_TRACE(settings.begin()->first + "=" + settings.begin()->second);
        configure(settings);
        AdsScene s;
        AdsHelper& ads = s.makeHelper();
        VideoEvents events;
        events.setup(ads);
        for (int attempt = 0; attempt < 3; ++attempt) {
            s.seconds(3.0);
            EXPECT_FALSE(ads.isRewardVideoLoaded());
            ads.showVideoAds();
            s.frame();
            EXPECT_FALSE(s.cardShown());
            ads.requestRewardVideo();
        }
        EXPECT_TRUE(events.seen.empty());
    }
}

TEST_F(AdsHelperTest, ANewVideoCanBeRequestedAfterEveryClose) {
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    VideoEvents events;
    // As the menu does: every close asks for the next video.
    ads.setupRewardVideoAds(
        events.loaded(),
        [&](RewardedVideoAd& sender, const AdEventArgs& args) {
            // The close is recorded before the next video is requested. The request is made from
            // inside the closed handler, so the ad has to accept a new load while it is still
            // delivering that event.
            events.closed()(sender, args);
            ads.requestRewardVideo();
        },
        events.rewarded());
    // Both kinds of close are followed by each other and an early close is repeated, so a reward
    // left over from one round would appear in the next. The expected list grows by three entries
    // for a watched round and by two for an early close, ten in all.
    const bool watched[] = {true, false, false, true};
    std::vector<std::string> expected;
    for (bool watch : watched) {
        expected.push_back("loaded");
        s.seconds(1.1);
        ASSERT_EQ(events.seen, expected);
        ASSERT_TRUE(ads.isRewardVideoLoaded());
        ads.showVideoAds();
        // 5.1 s is just past the default 5 s video, while 1.0 s closes it long before the end.
        s.seconds(watch ? 5.1 : 1.0);
        if (watch) expected.push_back(PAID);
        s.close(CloseBy::Tap);
        expected.push_back("closed");
        EXPECT_EQ(events.seen, expected);
    }
    s.seconds(1.1);
    EXPECT_TRUE(ads.isRewardVideoLoaded());
}

TEST_F(AdsHelperTest, TheCardsObjectsAreThereWhileItIsShownAndGoneAfter) {
    struct Case {
        std::string name;
        bool video;
        std::vector<std::string> present, absent;
    };
    const std::vector<std::string> common = {"AdCard",         "AdCard/Backdrop", "AdCard/Title",
                                             "AdCard/Message", "AdCard/Close",    "AdCard/Close/Label"};
    const std::vector<Case> cases = {
        {"interstitial", false, common, {"AdCard/Countdown", "AdCard/Progress"}},
        {"rewarded video", true, common, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure();
        AdsScene s;
        AdsHelper& ads = s.makeHelper();
        // Empty handlers are allowed: the video still loads and can be shown without anyone
        // listening.
        ads.setupRewardVideoAds({}, {}, {});
        s.seconds(1.1);
        std::vector<std::string> present = c.present;
        if (c.video) {
            // The video's extra paths go into a local copy, so the check after the close covers
            // them as well as the common ones.
            present.insert(present.end(), {"AdCard/Countdown", "AdCard/Progress", "AdCard/Progress/Fill"});
            ads.showVideoAds();
        } else {
            ads.showAds();
        }
        s.frame();
        for (const std::string& path : present) EXPECT_NE(s.find(path), nullptr) << path;
        for (const std::string& path : c.absent) EXPECT_EQ(s.find(path), nullptr) << path;
        EXPECT_EQ(s.find("AdCard/Title")->get<engine::Text>()->text, AdCard::TITLE_TEXT);
        EXPECT_EQ(s.find("AdCard/Close/Label")->get<engine::Text>()->text, "Close");

        s.close(CloseBy::Tap);
        for (const std::string& path : present) EXPECT_EQ(s.find(path), nullptr) << path;
    }
}

// Shows the interstitial from its update when a touch begins, as a menu button would.
class ShowOnTouch : public engine::Component {
public:
    std::function<void()> show;
    // Reacts to the press, not the release, so the card is already up when the finger lifts in the
    // following frame. An empty function is skipped.
    void update() override {
        for (const engine::Touch& t : scene().input().touches())
            if (t.phase == engine::TouchPhase::Began && show) show();
    }
};

TEST_F(AdsHelperTest, OnlyALaterTapOnCloseClosesTheCard) {
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    s.seconds(1.1);
    ads.showAds();
    s.frame();
    // Measured while a card is up and kept, because the last part of the test taps this spot
    // before its card exists.
    const engine::Vec2 closeAt = AdsScene::centreOf(*s.find("AdCard/Close"));
    // Pixel coordinates start at the bottom left, so scaling the centre by 0.2 gives a point near
    // that corner, away from the close control.
    const engine::Vec2 backdropCorner = AdsScene::centreOf(*s.find("AdCard/Backdrop")) * 0.2f;
    s.tapAt(backdropCorner);
    EXPECT_TRUE(s.cardShown()) << "a tap beside the close control";
    s.close(CloseBy::Tap);
    ASSERT_FALSE(s.cardShown());

    // The tap that opens the card lands where its close control will be: it must not close it.
    ads.rerequestAds();
    s.seconds(1.1);
    ASSERT_TRUE(ads.interstitial->isLoaded());
    // Added only now, since the earlier taps would otherwise have triggered it too. The press at
    // closeAt opens the card, and the release reaches the close control without a press that began
    // on it.
    s.owner.add<ShowOnTouch>().show = [&ads] { ads.showAds(); };
    s.frame();
    s.tapAt(closeAt);
    EXPECT_TRUE(s.cardShown());
    EXPECT_TRUE(s.provider().isShowingAd());
}

TEST_F(AdsHelperTest, AGoneHelperTakesItsCardAndItsVideoHandlersWithIt) {
    AdsScene s;
    AdsHelper& ads = s.makeHelper();
    VideoEvents events;
    events.setup(ads);
    s.seconds(1.1);
    ASSERT_EQ(events.seen, (std::vector<std::string>{"loaded"}));
    ads.showAds();
    ASSERT_TRUE(s.provider().isShowingAd());

    // The video belongs to the scene's provider, not to the helper, so this reference stays usable
    // after the reset below. The ads reference does not and is left alone from there on.
    RewardedVideoAd& video = s.provider().rewardedVideo();
    video.show();                      // refused while the interstitial is up; it would outlast the helper otherwise
    video.loadAd({}, "test-rewarded"); // answered after the helper has gone
    s.ads.reset();
    s.frame();
    EXPECT_FALSE(s.cardShown());
    EXPECT_FALSE(s.provider().isShowingAd());
    // The helper must have disconnected its handlers from the shared video. Any left behind would
    // still be called by later loads, on behalf of a helper that no longer exists.
    EXPECT_EQ(video.onAdLoaded.handlerCount() + video.onAdClosed.handlerCount() + video.onAdRewarded.handlerCount(),
              0u);

    // The shared video outlives the helper and serves the next one.
    AdsHelper& next = s.makeHelper();
    // A separate recorder keeps the two helpers apart: the new one must see a full cycle, while
    // the old list must stay at its single entry.
    VideoEvents nextEvents;
    nextEvents.setup(next);
    s.seconds(1.1);
    next.showVideoAds();
    s.seconds(5.1);
    s.close(CloseBy::Tap);
    EXPECT_EQ(nextEvents.seen, (std::vector<std::string>{"loaded", PAID, "closed"}));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded"}));
}

} // namespace
