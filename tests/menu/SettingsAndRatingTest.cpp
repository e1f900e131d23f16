// The settings screen and the rating prompt, through the real menu scene: taps reach the
// controls' own Buttons, values land in the real preference store and URLs are caught at
// engine::UrlOpener.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SessionHarness.hpp"
#include "engine/UrlOpener.hpp"
#include "menu/DialogRatingController.hpp"

namespace {

using sessiontest::Session;

// Drives the settings screen and the rating prompt by tapping controls by their scene path, then
// checks what is visible, what the preference store holds and which URLs were opened. The fixture
// swaps in its own URL handler, so links are recorded in opened and do not leave the test. Two
// stored values steer the automatic prompt: a counter of returns to the list and a flag set once a
// star is chosen. Several tests depend on the delay between choosing a star and the dialog's
// reaction, so their waits are part of what they check.
constexpr const char* SETTINGS = "LevelScene/LevelScreen/Canvas/Settings";
constexpr const char* GEAR = "LevelScene/LevelScreen/Canvas/Header/SettingsIcon";
constexpr const char* DIALOG = "LevelScene/RatingDialog";

std::string at(const char* base, const std::string& rest) { return std::string(base) + "/" + rest; }

class SettingsAndRating : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
        // Returning true reports the URL as opened. The previous handler is kept for TearDown.
        previous = engine::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The recording handler captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { engine::UrlOpener::setHandler(previous); }

    static engine::PreferenceStore& store() { return engine::PreferenceStore::instance(); }
    static bool dialogShown(Session& s) { return s.find(DIALOG)->activeInHierarchy(); }
    // The default of -1 tells a counter that was never stored from a stored 0.
    static int counter() { return store().getInt(GameManagers::PREF_NUMBER_PLAYING, -1); }
    // Which stars show the chosen picture, left to right.
    static std::vector<bool> greenStars(Session& s) {
        const DialogRatingController& d = *s.menu->dialogRating;
        std::vector<bool> out;
        for (const engine::UIImage* star : d.stars) out.push_back(star->color == d.starGreen.color);
        return out;
    }
    // Plays song 1 until it runs, then leaves it through the pause panel's way back to the list.
    static void playAndReturn(Session& s) {
        s.launch(1, GameMode::NORMAL);
        s.startRun();
        s.pressKey(engine::Key::Back);
        ASSERT_TRUE(s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Home"));
        ASSERT_TRUE(s.menu->levelScreen->activeInHierarchy());
    }

    std::vector<std::string> opened;
    engine::UrlOpener::Handler previous;
};

TEST_F(SettingsAndRating, TheAutomaticCheckCountsReturnsAndOffersThePromptUntilItIsAnswered) {
    Session s({{"adsProvider", "none"}});
    struct Check {
        bool shown;
        int counterAfter;
    };
    struct Case {
        const char* name;
        int counter;
        bool answered;
        std::vector<Check> checks;
    };
    // The prompt shows when the counter is already 3 or more and no answer is stored, and showing
    // it leaves the counter alone. From 0, three checks count to 3 and the fourth shows the
    // prompt. Once answered, each check just counts on, as 10 to 11 and 12.
    const Case cases[] = {
        {"first install", 0, false, {{false, 1}, {false, 2}, {false, 3}, {true, 3}, {true, 3}}},
        {"counter at two", 2, false, {{false, 3}, {true, 3}}},
        {"answered", 10, true, {{false, 11}, {false, 12}}},
        {"answered early", 1, true, {{false, 2}, {false, 3}, {false, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one session, so both values are set each time; otherwise a case would
        // inherit the count of the one before.
        store().setInt(GameManagers::PREF_NUMBER_PLAYING, c.counter);
        store().setInt(GameManagers::PREF_SHOW_DIALOG_RATING, c.answered ? 1 : 0);
        for (std::size_t i = 0; i < c.checks.size(); ++i) {
            SCOPED_TRACE("check " + std::to_string(i + 1));
            s.menu->checkAndShowDialogRating();
            EXPECT_EQ(dialogShown(s), c.checks[i].shown);
            EXPECT_EQ(counter(), c.checks[i].counterAfter);
            // Closes the dialog so that the next check cannot pass on one left open.
            s.menu->dialogRating->close();
        }
    }
}

TEST_F(SettingsAndRating, TheFourthReturnToTheListOffersThePromptAndNoneAfterAStarWasChosen) {
    Session s({{"adsProvider", "none"}});
    EXPECT_FALSE(dialogShown(s)) << "the scene's start is no return";
    for (int i = 1; i <= 3; ++i) {
        playAndReturn(s);
        EXPECT_FALSE(dialogShown(s)) << "return " << i;
        EXPECT_EQ(counter(), i);
    }
    playAndReturn(s);
    ASSERT_TRUE(dialogShown(s));
    EXPECT_EQ(counter(), 3);
    // Closed without a star: offered again on the next return.
    ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Close")));
    EXPECT_FALSE(dialogShown(s));
    playAndReturn(s);
    ASSERT_TRUE(dialogShown(s));
    ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Rating/Star2")));
    EXPECT_EQ(store().getInt(GameManagers::PREF_SHOW_DIALOG_RATING, 0), 1) << "stored at once";
    // Waits past the delayed switch to the thanks, so Close is tapped on the settled dialog.
    s.seconds(0.6f);
    ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Close")));
    for (int i = 0; i < 2; ++i) {
        playAndReturn(s);
        EXPECT_FALSE(dialogShown(s));
    }
    // The count stood at 3 through both offers, and the two returns after the answer made it 4 and
    // 5.
    EXPECT_EQ(counter(), 5);
    // The answer survives a restart.
    s.start();
    playAndReturn(s);
    EXPECT_FALSE(dialogShown(s));
    EXPECT_EQ(counter(), 6);
}

TEST_F(SettingsAndRating, FewStarsThankThePlayerAndManySendThemToTheStore) {
    Session s({{"storePackageId", "com.tamberlit.ratingtest"}});
    ASSERT_TRUE(s.tap(GEAR));
    struct Case {
        int stars;
        bool store; // closes and opens the store page; else thanks inside the dialog
    };
    // Three stars or fewer get the thanks; four or more lead to the store.
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, true}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + " stars");
        // Clears the answer, so that the 1 expected after the tap must come from this case's star.
        store().setInt(GameManagers::PREF_SHOW_DIALOG_RATING, 0);
        opened.clear();
        // Rate us opens the prompt whatever the counter says, on its rating content, no star chosen.
        ASSERT_TRUE(s.tap(at(SETTINGS, "RateUs")));
        ASSERT_TRUE(dialogShown(s));
        EXPECT_TRUE(s.find(at(DIALOG, "Panel/Rating"))->activeInHierarchy());
        EXPECT_FALSE(s.find(at(DIALOG, "Panel/ThankYou"))->activeInHierarchy());
        EXPECT_EQ(greenStars(s), std::vector<bool>(5, false));

        ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Rating/Star" + std::to_string(c.stars))));
        std::vector<bool> green(5, false);
        // Choosing star n lights the first n: 3 gives green, green, green and two unlit.
        for (int i = 0; i < c.stars; ++i) green[static_cast<std::size_t>(i)] = true;
        EXPECT_EQ(greenStars(s), green) << "the chosen stars turn green at once";
        EXPECT_EQ(store().getInt(GameManagers::PREF_SHOW_DIALOG_RATING, 0), 1);
        // Just short of the delay: the stars are lit and the answer is stored, but the dialog has
        // not moved on. The further 0.1 seconds must take it past the change.
        s.seconds(0.45f);
        EXPECT_TRUE(dialogShown(s));
        EXPECT_TRUE(s.find(at(DIALOG, "Panel/Rating"))->activeInHierarchy());
        EXPECT_TRUE(opened.empty());
        s.seconds(0.1f);
        if (c.store) {
            EXPECT_FALSE(dialogShown(s));
            // The dialog is closed here, so nothing inside it is active in the hierarchy;
            // activeSelf reads the content's own switch.
            EXPECT_TRUE(s.find(at(DIALOG, "Panel/Rating"))->activeSelf()) << "it opens on its rating content next";
            EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.tamberlit.ratingtest"});
        } else {
            ASSERT_TRUE(dialogShown(s));
            EXPECT_TRUE(s.find(at(DIALOG, "Panel/ThankYou"))->activeInHierarchy());
            EXPECT_FALSE(s.find(at(DIALOG, "Panel/Rating"))->activeInHierarchy());
            s.seconds(2.0f);
            EXPECT_TRUE(dialogShown(s)) << "the thanks stay until closed";
            EXPECT_TRUE(opened.empty());
            ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Close")));
            EXPECT_FALSE(dialogShown(s));
        }
    }
}

TEST_F(SettingsAndRating, ClosingRightAfterAFewStarsKeepsTheRatingContentForNextTime) {
    Session s;
    ASSERT_TRUE(s.tap(GEAR));
    ASSERT_TRUE(s.tap(at(SETTINGS, "RateUs")));
    ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Rating/Star1")));
    ASSERT_TRUE(s.tap(at(DIALOG, "Panel/Close")));
    // Long enough for the delayed change to have come due. It must not turn the closed dialog over
    // to its thanks.
    s.seconds(1.0f);
    ASSERT_TRUE(s.tap(at(SETTINGS, "RateUs")));
    EXPECT_TRUE(s.find(at(DIALOG, "Panel/Rating"))->activeInHierarchy());
    EXPECT_FALSE(s.find(at(DIALOG, "Panel/ThankYou"))->activeInHierarchy());
}

TEST_F(SettingsAndRating, TheBackKeyClosesTheRatingPromptAndTheChangeListBeforeItQuits) {
    Session s;
    ASSERT_TRUE(s.tap(GEAR));
    const std::pair<const char*, const char*> dialogs[] = {{"RateUs", DIALOG}, {"WhatsNew", "LevelScene/Changelog"}};
    for (const auto& [control, dialog] : dialogs) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(s.tap(at(SETTINGS, control)));
        ASSERT_TRUE(s.find(dialog)->activeInHierarchy());
        // Each press goes back one level. With a dialog open over the settings, the first press
        // may close just that dialog and must not ask to quit.
        s.pressKey(engine::Key::Back);
        EXPECT_FALSE(s.find(dialog)->activeInHierarchy());
        EXPECT_FALSE(s.scene().input().quitRequested());
    }
    s.pressKey(engine::Key::Back); // the settings screen goes back to the list
    EXPECT_FALSE(s.scene().input().quitRequested());
    s.pressKey(engine::Key::Back);
    // With the dialogs and the settings closed, the list is the last level, and one more press
    // asks to quit.
    EXPECT_TRUE(s.scene().input().quitRequested());
}

TEST_F(SettingsAndRating, TheVibrationSwitchStoresAndShowsTheSetting) {
    Session s;
    const std::string on = at(SETTINGS, "Vibration/Toggle/On");
    const std::string off = at(SETTINGS, "Vibration/Toggle/Off");
    ASSERT_TRUE(s.tap(GEAR));
    EXPECT_FALSE(s.find(on)->activeInHierarchy()) << "off on a first install";
    EXPECT_TRUE(s.find(off)->activeInHierarchy());
    ASSERT_TRUE(s.tap(at(SETTINGS, "Vibration/Toggle")));
    // The stored value is read right after the tap, without leaving the screen; -1 would mean that
    // nothing was written.
    EXPECT_EQ(store().getInt(GameManagers::PREF_VIBRATE_ON, -1), 1);
    EXPECT_TRUE(s.find(on)->activeInHierarchy());
    EXPECT_FALSE(s.find(off)->activeInHierarchy());
    ASSERT_TRUE(s.tap(at(SETTINGS, "Vibration/Toggle")));
    EXPECT_EQ(store().getInt(GameManagers::PREF_VIBRATE_ON, -1), 0);
    EXPECT_FALSE(s.find(on)->activeInHierarchy());
    EXPECT_TRUE(s.find(off)->activeInHierarchy());

    // A stored "on" is what the screen shows when it opens after a restart.
    ASSERT_TRUE(s.tap(at(SETTINGS, "Vibration/Toggle")));
    // Three taps from off leave a stored 1, which differs from the first-install state, so showing
    // On proves that the screen reads the store.
    s.start();
    ASSERT_TRUE(s.tap(GEAR));
    EXPECT_TRUE(s.find(on)->activeInHierarchy());
    EXPECT_FALSE(s.find(off)->activeInHierarchy());
}

TEST_F(SettingsAndRating, FeedbackOpensAMailToTheFeedbackAddress) {
    Session s({{"feedbackEmail", "players@tamberlit.test"}});
    ASSERT_TRUE(s.tap(GEAR));
    ASSERT_TRUE(s.tap(at(SETTINGS, "Feedback")));
    // The address comes from the session's configuration, the subject is fixed and the body is
    // left empty for the player.
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:players@tamberlit.test?subject=Tamberlit&body="});
}

} // namespace
