// Whole sessions through the real screens, headless: launching from the menu, the detail panel
// and countdown, results with their rewards and saved progress, retry, the next song, home, the
// back key, and the resume offer with its rewarded video.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/RunReport.hpp"
#include "app/SessionHarness.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Slider.hpp"
#include "gameplay/TileInfo.hpp"
#include "menu/ScrollIndexCallback33.hpp"
#include "timeline/MusicGameController.hpp"

namespace {

using sessiontest::Session;

class MenuSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
    }
};

// The stored record of a song after one completed NORMAL run with `score`.
std::string normalRecordAfter(int score) {
    const std::string done =
        R"({"mode":0,"starGet":3,"conditionUnlock":0,"isUnlock":false,"bestScore":)" + std::to_string(score) + "}";
    const std::string fresh = R"({"mode":0,"starGet":0,"conditionUnlock":0,"isUnlock":false,"bestScore":0})";
    return R"({"normal":)" + done + R"(,"hard":)" + fresh + R"(,"expert":)" + fresh +
           R"(,"isUnlock":false,"playingMode":)" + done + R"(,"currentMode":0})";
}

TEST_F(MenuSession, TheGameOpensOnTheLevelScreenAndLaunchesFromTheList) {
    Session s;
    EXPECT_TRUE(s.menu->levelScreen->activeInHierarchy());
    EXPECT_FALSE(s.menu->gamePlayScreen->activeInHierarchy());
    EXPECT_EQ(s.textOf("LevelScene/LevelScreen/Canvas/Header/Notes/Amount"), "0");
    EXPECT_EQ(s.textOf("LevelScene/LevelScreen/Canvas/Header/Diamonds/Amount"), "20");
    // Song 3 in HARD from the list: its MODES control opens the difficulty dialog, then HARD's PLAY.
    ASSERT_TRUE(s.tapInCell(3, "Unlocked/Modes"));
    EXPECT_TRUE(s.menu->dialogDifficulty->activeInHierarchy());
    EXPECT_EQ(s.menu->difficultyTitle->text, "Grustova");
    ASSERT_TRUE(s.tap("LevelScene/DifficultyDialog/Panel/Hard/Play"));
    EXPECT_FALSE(s.menu->dialogDifficulty->activeInHierarchy());
    ASSERT_NE(s.gc, nullptr);
    s.frame(); // the play screen starts
    EXPECT_FALSE(s.menu->levelScreen->activeInHierarchy());
    EXPECT_TRUE(s.menu->gamePlayScreen->activeInHierarchy());
    EXPECT_EQ(s.menu->selectedSong->level, 3);
    EXPECT_EQ(GameManagers::gameMode, GameMode::HARD);
    EXPECT_EQ(s.gc->songTitleText->text, "Grustova");
    EXPECT_EQ(s.gc->songSpeedText->text, "DIFFICULTY: HARD");
    // HARD counts one miss from the start: two hearts and the counter say so before play.
    EXPECT_EQ(s.gc->statNoteMissed->text, "2/3");
    EXPECT_FALSE(s.gc->starLives[2]->activeSelf());
    // The run waits for the player: no tap, no start.
    s.seconds(5.0f);
    EXPECT_EQ(s.c->flagGameState, GameState::PREPARE);
    s.tap(*s.gc->decorWaitScreen);
    EXPECT_FALSE(s.gc->decorWaitScreen->activeSelf());
    s.seconds(2.0f);
    EXPECT_EQ(s.c->flagGameState, GameState::PREPARE) << "the countdown takes 2.1 s";
    s.seconds(0.2f);
    EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING);
    s.seconds(0.2f);
    EXPECT_FALSE(s.gc->blackScreen->object().activeSelf()) << "the overlay fades out as play starts";
}

TEST_F(MenuSession, ACompletedRunPaysSavesAndLeadsOnToRetryNextSongAndHome) {
    Session s;
    s.launch(2, GameMode::NORMAL);
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 120.0f));
    const int score = s.c->score;
    EXPECT_EQ(score, 350 * s.c->musicGameController->playerNoteCount());
    EXPECT_EQ(s.gc->textReward->text, "+500");
    EXPECT_EQ(s.gc->bestScoreText->text, "BEST: 0");
    EXPECT_EQ(s.gc->scoreText->text, std::to_string(score));
    // Stars land 1.0, 1.4 and 1.8 s after the results open.
    s.seconds(1.1f);
    EXPECT_GT(s.gc->stars[0]->transform.localScale.x, 0.0f);
    EXPECT_EQ(s.gc->stars[2]->transform.localScale.x, 0.0f);
    s.seconds(1.2f);
    EXPECT_FLOAT_EQ(s.gc->stars[1]->transform.localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(s.gc->stars[2]->transform.localScale.x, 0.8f);
    EXPECT_EQ(s.gameManagers.getTotalMusicNote(), 500);
    EXPECT_EQ(s.gameManagers.getTotalDiamond(), 30);
    EXPECT_EQ(engine::PreferenceStore::instance().getString("PREF_MODE_INFOWimbrelInstTrack"),
              normalRecordAfter(score));
    EXPECT_EQ(s.menu->totalNoteText->text, "500");

    // Retry: the same song from its countdown; its results show the best before it. The results'
    // interstitial is closed first: the card keeps its taps from the controls under it.
    EXPECT_TRUE(s.watchAd(0.1f));
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Results/Panel/Retry");
    EXPECT_FALSE(s.gc->isGameOverScreenShow());
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 120.0f));
    EXPECT_EQ(s.gc->bestScoreText->text, "BEST: " + std::to_string(score));
    EXPECT_EQ(s.gameManagers.getTotalMusicNote(), 1000);
    EXPECT_EQ(s.gameManagers.getTotalDiamond(), 40) << "three stars pay their diamonds every time";

    // Home: the song list again, the play screen gone, and the song's row shows the stars just won.
    s.seconds(2.0f);
    s.watchAd(0.1f);
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Results/Panel/Home");
    EXPECT_TRUE(s.menu->levelScreen->activeInHierarchy());
    EXPECT_EQ(s.find("LevelScene/GamePlayScreen/Gameplay"), nullptr);
    EXPECT_EQ(s.menu->gameplayObj, nullptr);
    s.frame();
    engine::Object* cell = s.cellOf(2);
    ASSERT_NE(cell, nullptr);
    const auto& row = *cell->get<ScrollIndexCallback33>();
    for (const engine::UIImage* star : row.starSr) EXPECT_EQ(star->color, row.starLight);
}

TEST_F(MenuSession, TheNextSongAfterTheLastIsTheFirstInNormal) {
    Session s({{"adsLoadDelaySeconds", "1000"}}); // no interstitial in the way
    s.launch(18, GameMode::EXPERT);
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 150.0f));
    GameController* before = s.gc;
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Results/Panel/Next");
    ASSERT_NE(s.gc, before) << "a new play screen for the next song";
    s.frame();
    EXPECT_EQ(s.menu->selectedSong->level, 1);
    EXPECT_EQ(GameManagers::gameMode, GameMode::NORMAL);
    EXPECT_EQ(s.gc->songTitleText->text, "Tutorial");
    EXPECT_EQ(s.gc->songSpeedText->text, "DIFFICULTY: NORMAL");
    EXPECT_EQ(s.scene().root().find("LevelScene/GamePlayScreen")->children().size(), 1u);
}

TEST_F(MenuSession, TheBackKeyQuitsOnlyFromTheLevelScreenAndPausesARun) {
    Session s;
    s.launch(2, GameMode::NORMAL);
    s.startRun();
    s.seconds(1.0f);
    s.pressKey(engine::Key::Back);
    EXPECT_FALSE(s.scene().input().quitRequested());
    EXPECT_TRUE(s.gc->rootTouchSensitive->activeInHierarchy());
    EXPECT_EQ(s.c->flagGameState, GameState::PAUSE);
    const float cam = s.c->tileCamera->transform().localPosition.y;
    s.seconds(1.0f);
    EXPECT_EQ(s.c->tileCamera->transform().localPosition.y, cam);
    s.pressKey(engine::Key::Back);
    EXPECT_FALSE(s.gc->rootTouchSensitive->activeInHierarchy());
    EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING);
    // Switching away from the window pauses too.
    s.feeder->pending.push_back([](engine::Input& in) { in.setFocusLost(); });
    s.frame();
    EXPECT_TRUE(s.gc->rootTouchSensitive->activeInHierarchy());
    EXPECT_EQ(s.c->flagGameState, GameState::PAUSE);
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Resume");
    EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING);
    // The pause panel's Home leaves the run; on the level screen the back key quits.
    s.pressKey(engine::Key::Back);
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Home");
    EXPECT_TRUE(s.menu->levelScreen->activeInHierarchy());
    EXPECT_FALSE(s.scene().input().quitRequested());
    s.pressKey(engine::Key::Back);
    EXPECT_TRUE(s.scene().input().quitRequested());
}

// Switching away from the window during the start countdown pauses the song as soon as it
// begins: the player is not there to play it.
TEST_F(MenuSession, LosingTheWindowDuringTheCountdownPausesTheSongAsItBegins) {
    Session s;
    s.launch(2, GameMode::NORMAL);
    s.tap(*s.gc->decorWaitScreen);
    s.seconds(0.5f);
    s.feeder->pending.push_back([](engine::Input& in) { in.setFocusLost(); });
    s.frame();
    EXPECT_FALSE(s.gc->isTouchSensitiveShown()) << "nothing to pause yet";
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState != GameState::PREPARE; }, 5.0f));
    s.frame();
    EXPECT_EQ(s.c->flagGameState, GameState::PAUSE);
    EXPECT_TRUE(s.gc->isTouchSensitiveShown());
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Resume");
    EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING);
    s.seconds(3.0f);
    EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING) << "once";
}

// Every way out of the pause panel keeps the sensitivity the player set on it, for the run that
// goes on or starts again and in the store.
TEST_F(MenuSession, ThePausePanelKeepsTheSensitivityHoweverItIsLeft) {
    constexpr float SET = 2.25f;
    for (const char* exit : {"Resume", "Retry", "Home"}) {
        SCOPED_TRACE(exit);
        Session s;
        s.launch(2, GameMode::NORMAL);
        s.startRun();
        s.seconds(1.0f);
        s.pressKey(engine::Key::Back);
        ASSERT_TRUE(s.gc->isTouchSensitiveShown());
        s.gc->sensitiveSlider->setValue(SET);
        InGameController* run = s.c;
        ASSERT_TRUE(s.tap(std::string("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/") + exit));
        EXPECT_FLOAT_EQ(s.gameManagers.getTouchSensitiveValue(), SET);
        if (std::string(exit) != "Home") {
            EXPECT_FLOAT_EQ(run->touchSensitive, SET);
        }
    }
}

// The pause panel opens while the run plays and over the song's detail panel, as the way back to
// the list; never during the countdown, where the run would start under a panel saying PAUSED.
// Over the detail panel it holds the start back, and its retry starts the run as a tap would.
TEST_F(MenuSession, ThePausePanelNeverShowsOverARunThatGoesOn) {
    {
        SCOPED_TRACE("the back key during the countdown");
        Session s;
        s.launch(2, GameMode::NORMAL);
        s.tap(*s.gc->decorWaitScreen);
        s.seconds(0.5f);
        s.pressKey(engine::Key::Back);
        EXPECT_FALSE(s.gc->isTouchSensitiveShown());
        ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    }
    {
        SCOPED_TRACE("the back key on the detail panel, then retry");
        Session s;
        s.launch(2, GameMode::NORMAL);
        s.pressKey(engine::Key::Back);
        ASSERT_TRUE(s.gc->isTouchSensitiveShown());
        s.pressKey(engine::Key::Enter); // the start key of the detail panel, held back by the panel
        s.seconds(3.0f);
        EXPECT_EQ(s.c->flagGameState, GameState::PREPARE);
        ASSERT_TRUE(s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Retry"));
        EXPECT_FALSE(s.gc->isTouchSensitiveShown());
        EXPECT_FALSE(s.gc->decorWaitScreen->activeInHierarchy()) << "the detail panel goes with the start";
        ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
        s.seconds(1.0f);
        EXPECT_FALSE(s.gc->blackScreen->object().activeSelf()) << "one countdown, and the run plays";
        EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING);
    }
}

TEST_F(MenuSession, TheBackKeyClosesWhatIsOverTheListTopmostFirstBeforeItQuits) {
    Session s;
    // The difficulty dialog with the currency dialog over it, then the settings screen.
    ASSERT_TRUE(s.tapInCell(2, "Unlocked/Modes"));
    s.menu->openDialogCoin();
    s.frame();
    s.pressKey(engine::Key::Back);
    EXPECT_FALSE(s.menu->dialogCoin->activeSelf());
    EXPECT_TRUE(s.menu->dialogDifficulty->activeSelf());
    s.pressKey(engine::Key::Back);
    EXPECT_FALSE(s.menu->dialogDifficulty->activeSelf());
    EXPECT_FALSE(s.scene().input().quitRequested());
    s.tap("LevelScene/LevelScreen/Canvas/Header/SettingsIcon");
    ASSERT_TRUE(s.menu->settingScreen->activeSelf());
    s.pressKey(engine::Key::Back);
    EXPECT_FALSE(s.menu->settingScreen->activeSelf());
    EXPECT_TRUE(s.menu->levelList->activeSelf());
    EXPECT_FALSE(s.scene().input().quitRequested());
    s.pressKey(engine::Key::Back);
    EXPECT_TRUE(s.scene().input().quitRequested());
}

// Stars, reward and diamonds from the progress reached, on the real results screen of a lost
// run: the bar is set where the run got to, then the offer is declined.
TEST_F(MenuSession, StarsAndRewardsFollowTheProgressReached) {
    struct Case {
        float fill;
        int stars, notes, diamonds;
    };
    for (const Case& k : {Case{0.32f, 0, 0, 0}, Case{0.33f, 1, 100, 0}, Case{0.66f, 2, 200, 0}, Case{0.99f, 3, 500, 10},
                          Case{1.0f, 3, 500, 10}}) {
        SCOPED_TRACE(k.fill);
        Session s({{"adsLoadDelaySeconds", "1000"}});
        s.launch(2, GameMode::NORMAL);
        s.startRun();
        ASSERT_TRUE(s.loseRun());
        s.gc->progressBar->setFillAmount(k.fill);
        s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/NoThanks");
        ASSERT_TRUE(s.gc->isGameOverScreenShow());
        EXPECT_EQ(s.gc->computeStarGot(), k.stars);
        EXPECT_EQ(s.gc->textReward->text, "+" + std::to_string(k.notes));
        EXPECT_EQ(s.gameManagers.getTotalMusicNote(), k.notes);
        EXPECT_EQ(s.gameManagers.getTotalDiamond(), 20 + k.diamonds);
        EXPECT_EQ(s.menu->selectedSong->threeModeInfo.normal->starGet, k.stars);
        EXPECT_EQ(s.gameManagers.receiveModeInfos("WimbrelInstTrack")->normal->starGet, k.stars);
        // The results of a run open and pay once, whatever reaches them again.
        s.gc->animateOpenDecorsLevelComplete();
        EXPECT_EQ(s.gameManagers.getTotalMusicNote(), k.notes);
        EXPECT_EQ(s.gc->resultsOpened, 1);
    }
}

TEST_F(MenuSession, TheDoubleRewardVideoPaysTheRewardOnceMore) {
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "2"}});
    s.launch(2, GameMode::NORMAL);
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 120.0f));
    s.watchAd(0.2f); // the results' interstitial, closed
    ASSERT_TRUE(s.gc->doubleRewardedBtn->activeInHierarchy());
    EXPECT_EQ(s.gameManagers.getTotalMusicNote(), 500);
    s.tap(*s.gc->doubleRewardedBtn);
    EXPECT_FALSE(s.gc->doubleRewardedBtn->activeSelf()) << "one use";
    ASSERT_TRUE(s.watchAd(2.5f));
    s.frame(2);
    EXPECT_EQ(s.gameManagers.getTotalMusicNote(), 1000);
    EXPECT_EQ(s.gameManagers.getTotalDiamond(), 30) << "the diamonds are not doubled";
    EXPECT_EQ(s.menu->totalNoteText->text, "1000");
}

struct ResumeCase {
    GameMode mode;
    const char* name;
};
void PrintTo(const ResumeCase& k, std::ostream* os) { *os << k.name; }

class ResumeOffer : public ::testing::TestWithParam<ResumeCase> {
protected:
    void SetUp() override {
        if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
    }
};

TEST_P(ResumeOffer, APaidVideoResumesWithThreeLivesAndTheSongCanStillBeCompleted) {
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "1"}});
    s.launch(3, GetParam().mode);
    s.startRun();
    ASSERT_TRUE(s.loseRun());
    EXPECT_EQ(s.c->myCountDown->lbCountdown->text, "4");
    s.seconds(1.0f);
    EXPECT_EQ(s.c->myCountDown->lbCountdown->text, "3");
    const int pressedBefore = s.c->countNotePressed;
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
    const std::string frozen = s.c->myCountDown->lbCountdown->text;
    ASSERT_TRUE(s.watchAd(1.5f));
    EXPECT_EQ(s.c->myCountDown->lbCountdown->text, "4") << "the offer closed when play resumed";
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    EXPECT_NE(frozen, "");
    EXPECT_EQ(s.c->countNoteMissed, 0) << "three lives in every mode";
    EXPECT_EQ(s.gc->statNoteMissed->text, "3/3");
    for (engine::Object* heart : s.gc->starLives) EXPECT_TRUE(heart->activeSelf());
    EXPECT_GE(s.c->countNotePressed, pressedBefore);
    EXPECT_EQ(s.c->resumesTaken, 1);
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 150.0f));
    EXPECT_EQ(s.c->flagGameState, GameState::LEVELCOMPLETED);
    EXPECT_EQ(s.gc->computeStarGot(), 3);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ResumeOffer,
                         ::testing::Values(ResumeCase{GameMode::NORMAL, "normal"}, ResumeCase{GameMode::HARD, "hard"},
                                           ResumeCase{GameMode::EXPERT, "expert"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plays song 2 in `mode` until it is lost and takes the resume offer's video.
bool loseSong2AndTakeTheVideo(Session& s, GameMode mode) {
    s.launch(2, mode);
    s.startRun();
    return s.loseRun() && s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
}

// A video that has paid but is still on screen holds the resumed run back: its countdown begins
// once the player has closed it, not under it.
TEST_F(MenuSession, AResumeWaitsForThePaidVideoToBeClosed) {
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "1"}});
    ASSERT_TRUE(loseSong2AndTakeTheVideo(s, GameMode::EXPERT));
    ASSERT_TRUE(s.runUntil([&] { return s.adShown(); }, 10.0f));
    s.seconds(8.0f); // paid after 1 s; left open
    ASSERT_TRUE(s.adShown());
    EXPECT_EQ(s.c->flagGameState, GameState::GAMEOVER);
    EXPECT_FALSE(s.gc->isGameOverScreenShow());
    ASSERT_TRUE(s.tap("AdCard/Close"));
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    EXPECT_EQ(s.gc->statNoteMissed->text, "3/3");
    EXPECT_EQ(s.c->resumesTaken, 1);
}

TEST_F(MenuSession, AVideoClosedEarlyEndsTheRun) {
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "5"}});
    ASSERT_TRUE(loseSong2AndTakeTheVideo(s, GameMode::NORMAL));
    ASSERT_TRUE(s.watchAd(1.0f)); // closed after 1 of its 5 s
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 3.0f));
    EXPECT_EQ(s.c->flagGameState, GameState::GAMEOVER);
    EXPECT_EQ(s.c->resumesTaken, 0);
    EXPECT_FALSE(s.c->myCountDown->object().activeInHierarchy());
}

TEST_F(MenuSession, WithNoVideoThePlayerGoesBackToTheOfferAndItsCountRunsOut) {
    Session s({{"adsFillRate", "0"}});
    s.launch(2, GameMode::NORMAL);
    s.startRun();
    ASSERT_TRUE(s.loseRun());
    s.seconds(1.0f); // the count shows 3
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
    EXPECT_TRUE(s.menu->dialogLoading->activeInHierarchy());
    s.seconds(5.5f);
    EXPECT_FALSE(s.menu->msg->activeInHierarchy()) << "the fourth look comes 6 s after the request";
    s.seconds(0.7f);
    EXPECT_TRUE(s.menu->msg->activeInHierarchy());
    const std::string frozen = s.c->myCountDown->lbCountdown->text;
    EXPECT_EQ(frozen, "3") << "the count froze while the video was looked for";
    EXPECT_FALSE(s.gc->isGameOverScreenShow());
    s.tap("LevelScene/VideoDialog/Panel/Close");
    EXPECT_FALSE(s.menu->dialogLoading->activeInHierarchy());
    EXPECT_TRUE(s.c->myCountDown->display1->activeInHierarchy()) << "back on the offer";
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 3.5f)) << "three seconds were left";
}

TEST_F(MenuSession, TheFourthLossOfARunGoesStraightToTheResults) {
    Session s({{"adsLoadDelaySeconds", "0.2"}, {"adsVideoSeconds", "0.5"}});
    s.launch(2, GameMode::NORMAL);
    s.startRun();
    for (int loss = 1; loss <= 3; ++loss) {
        SCOPED_TRACE(loss);
        ASSERT_TRUE(s.loseRun());
        s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
        ASSERT_TRUE(s.watchAd(0.8f));
        const bool resumed = s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f);
        ASSERT_TRUE(resumed) << "state " << static_cast<int>(s.c->flagGameState) << " results "
                             << s.gc->isGameOverScreenShow() << " rewarded " << s.menu->isGetRewarded << " resumes "
                             << s.c->resumesTaken << " dialog " << s.menu->dialogLoading->activeSelf();
    }
    s.bot->enabled = false;
    ASSERT_TRUE(s.runUntil(
        [&] {
            if (s.c->flagGameState == GameState::ISPLAYING)
                s.c->target->transform.localPosition.x = s.c->camWidth - s.c->myTarget.halfWidthInWP;
            return s.gc->isGameOverScreenShow();
        },
        60.0f));
    EXPECT_FALSE(s.c->myCountDown->object().activeInHierarchy()) << "no offer after the third resume";
    EXPECT_EQ(s.c->resumesTaken, 3);
}

TEST_F(MenuSession, TwentyResumesWithHoldsOnTheFieldKeepThePoolWholeAndTheSongCompletes) {
    Session s({{"adsLoadDelaySeconds", "0.1"}, {"adsVideoSeconds", "0.2"}});
    // Song 18 has holds all through. A run offers three resumes; after every third the player
    // retries from the pause panel, on the same play screen (a tile lost to the pool would stay lost).
    s.launch(18, GameMode::NORMAL);
    s.startRun();
    auto poolTotal = [&] {
        return s.c->trackedNotes.size() + s.c->trackedPosNotesMissed.size() + s.c->tilesPool.size();
    };
    int holdsAtResume = 0;
    for (int resume = 1; resume <= 20; ++resume) {
        SCOPED_TRACE(resume);
        ASSERT_TRUE(s.loseRun());
        for (TileInfo* t : s.c->trackedNotes) holdsAtResume += t->isLongNote() ? 1 : 0;
        for (TileInfo* t : s.c->trackedPosNotesMissed) holdsAtResume += t->isLongNote() ? 1 : 0;
        s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
        ASSERT_TRUE(s.watchAd(0.4f));
        ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
        EXPECT_EQ(poolTotal(), 30u);
        if (resume % 3 == 0) {
            s.bot->enabled = true; // plays on a while, then pauses and retries
            s.seconds(2.0f);
            s.bot->enabled = false;
            s.pressKey(engine::Key::Back);
            s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Retry");
            ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
        }
    }
    EXPECT_GT(holdsAtResume, 0) << "holds were on the field at the losses";
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 200.0f));
    EXPECT_EQ(s.c->flagGameState, GameState::LEVELCOMPLETED);
    EXPECT_EQ(poolTotal(), 30u);
}

} // namespace

namespace {

// After a resume the notes must cross the crosshair line in time with the music again, as they
// do in the part of the run before the loss.
TEST_P(ResumeOffer, NotesAndMusicAreBackInTimeAfterAResume) {
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "1"}});
    s.launch(5, GetParam().mode);
    // After the play screen, as the command line makes it: it reads each frame's final positions.
    auto& report = s.scene().createObject("RunReport").add<app::RunReport>();
    report.controller = s.c;
    report.screen = s.gc;
    s.bot->enabled = true;
    s.startRun();
    s.seconds(20.0f); // a good stretch played, hits saved
    ASSERT_TRUE(s.loseRun());
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
    ASSERT_TRUE(s.watchAd(1.5f));
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 150.0f));
    ASSERT_GT(report.syncErrors().size(), 10u);
    ASSERT_GT(report.resumedSyncErrors().size(), 10u);
    const double before = app::RunReport::meanMs(report.syncErrors());
    const double after = app::RunReport::meanMs(report.resumedSyncErrors());
    std::cout << GetParam().name << ": sync before the loss " << before << " ms mean, after the resume " << after
              << " ms mean, " << app::RunReport::maxAbsMs(report.resumedSyncErrors()) << " ms max\n";
    EXPECT_NEAR(after, before, 1.0);
    EXPECT_LE(app::RunReport::maxAbsMs(report.resumedSyncErrors()),
              app::RunReport::maxAbsMs(report.syncErrors()) + 2.0);
}

} // namespace

namespace {

std::string textIn(Session& s, int level, const std::string& path) {
    engine::Object* cell = s.cellOf(level);
    engine::Object* o = cell ? cell->find(path) : nullptr;
    engine::Text* t = o ? o->get<engine::Text>() : nullptr;
    return t ? t->text : "<none>";
}

// The cells are bound under the title card, but their dancers are read and posed only once the
// list shows: the title card's first frame does not wait for them.
TEST_F(MenuSession, TheListsDancersArePosedWhenTheListFirstShows) {
    Session s({{"splashSeconds", "1"}}); // two frames run: the title card is up
    ASSERT_FALSE(s.menu->levelScreen->activeInHierarchy());
    engine::Object* cell = s.list().cellShowing(0);
    ASSERT_NE(cell, nullptr) << "the list binds its cells under the title card";
    const auto& c = *cell->get<ScrollIndexCallback33>();
    EXPECT_EQ(c.myIndex, 0);
    for (engine::Object* portrait : c.characters) EXPECT_EQ(portrait->get<engine::SkeletonAnimation>(), nullptr);
    // Dressed in the very frame the list first shows.
    ASSERT_TRUE(s.runUntil([&] { return s.menu->levelScreen->activeInHierarchy(); }, 2.0f));
    const auto* dancer =
        c.characters[static_cast<std::size_t>(c.dataModel->characterLeft)]->get<engine::SkeletonAnimation>();
    ASSERT_NE(dancer, nullptr);
    EXPECT_TRUE(dancer->enabled);
}

TEST_F(MenuSession, EachCellShowsItsRowsPositionTitleComposerPortraitStarsAndLock) {
    Session s;
    // Row 4 (Pellucy) has two stars in NORMAL and three in HARD: the list shows NORMAL's.
    std::shared_ptr<SongDataModel> pellucy = s.menu->getLevelData(3);
    pellucy->threeModeInfo.normal->starGet = 2;
    pellucy->threeModeInfo.hard->starGet = 3;
    s.menu->rebindVisibleCells();
    struct Case {
        int level;
        const char* title;
        bool locked;
        const char* price;
        Character_Type portrait;
        int stars;
    };
    for (const Case& k : {Case{1, "Tutorial", false, "", Character_Type::Pellam, 0},
                          Case{4, "Pellucy", false, "", Character_Type::Garrow, 2},
                          Case{5, "Mordana", false, "", Character_Type::Tolvar, 0},
                          Case{7, "Corvinade", false, "", Character_Type::Brannock, 0},
                          Case{12, "Marbrel", true, "1000", Character_Type::MerrowGarrow, 0},
                          Case{17, "Halvorin", true, "1000", Character_Type::Quaddrel, 0}}) {
        SCOPED_TRACE(k.title);
        engine::Object* cell = s.cellOf(k.level);
        ASSERT_NE(cell, nullptr);
        auto& c = *cell->get<ScrollIndexCallback33>();
        EXPECT_EQ(c.myIndex, k.level - 1);
        EXPECT_EQ(textIn(s, k.level, "Title"), k.title);
        EXPECT_EQ(textIn(s, k.level, "Author"), "Ilvenmoor");
        EXPECT_EQ(c.panelLock->activeSelf(), k.locked);
        EXPECT_EQ(c.panelUnlock->activeSelf(), !k.locked);
        EXPECT_EQ(textIn(s, k.level, k.locked ? "Locked/Order" : "Unlocked/Order"), std::to_string(k.level));
        if (k.locked) {
            EXPECT_EQ(c.coinUnlockTitle->text, k.price);
        }
        for (int i = 0; i < ScrollIndexCallback33::PORTRAITS; ++i)
            EXPECT_EQ(c.characters[static_cast<std::size_t>(i)]->activeSelf(), i == static_cast<int>(k.portrait)) << i;
        // The portrait shown dances: it got its skeleton when the row first came into the cell.
        const auto* dancer = c.characters[static_cast<std::size_t>(k.portrait)]->get<engine::SkeletonAnimation>();
        ASSERT_NE(dancer, nullptr);
        EXPECT_TRUE(dancer->enabled);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.starSr[static_cast<std::size_t>(i)]->color, i < k.stars ? c.starLight : c.starGrey) << i;
    }
}

TEST_F(MenuSession, ALockedSongUnlocksWithExactlyItsPriceAndStaysUnlocked) {
    Session s;
    s.gameManagers.setTotalMusicNote(999);
    s.menu->updateTextTotalDiamondAndNote();
    ASSERT_TRUE(s.tapInCell(12, "Locked/Pay"));
    EXPECT_TRUE(s.menu->dialogCoin->activeInHierarchy()) << "999 notes are not enough";
    EXPECT_EQ(s.gameManagers.getTotalMusicNote(), 999);
    EXPECT_FALSE(s.menu->getLevelData(11)->isUnlock());
    s.tap("LevelScene/CurrencyDialog/Panel/Close");
    s.gameManagers.setTotalMusicNote(1);
    s.menu->updateTextTotalDiamondAndNote();
    ASSERT_TRUE(s.tapInCell(12, "Locked/Pay"));
    EXPECT_FALSE(s.menu->dialogCoin->activeInHierarchy());
    EXPECT_EQ(s.gameManagers.getTotalMusicNote(), 0) << "exactly the price";
    EXPECT_EQ(s.menu->totalNoteText->text, "0");
    auto& c = *s.cellOf(12)->get<ScrollIndexCallback33>();
    EXPECT_TRUE(c.panelUnlock->activeSelf()) << "the cell shows its unlocked panel at once";
    EXPECT_FALSE(c.panelLock->activeSelf());
    s.start(); // a restart
    EXPECT_TRUE(s.menu->getLevelData(11)->isUnlock());
    EXPECT_TRUE(s.cellOf(12)->get<ScrollIndexCallback33>()->panelUnlock->activeSelf());
    // A launch from the unlocked cell plays it.
    ASSERT_TRUE(s.tapInCell(12, "Unlocked/Play"));
    ASSERT_NE(s.gc, nullptr);
    EXPECT_EQ(s.menu->selectedSong->level, 12);
}

TEST_F(MenuSession, TheLevelScreenAndThePlayScreenColourTheLanesAlike) {
    Session s;
    // The level screen's arrows float over its lanes, left to right.
    std::vector<engine::Color> card;
    engine::Object* field = s.find("LevelScene/Splash/Field");
    ASSERT_NE(field, nullptr);
    for (const auto& child : field->children())
        if (child->name == "Arrow") card.push_back(child->find("Body")->get<engine::Sprite>()->color);
    ASSERT_EQ(card.size(), 4u);
    s.launch(2, GameMode::NORMAL);
    s.frame();
    ASSERT_FALSE(s.c->tilesPool.empty());
    for (std::size_t lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(s.c->tilesPool.front()->arrows[lane]->color, card[lane]) << "the notes of lane " << lane;
        const engine::Object* receptor = s.c->laneMarks[lane]->find("Receptor");
        ASSERT_NE(receptor, nullptr);
        EXPECT_EQ(receptor->get<engine::Sprite>()->color.withAlpha(1.0f), card[lane])
            << "the receptor of lane " << lane;
    }
}

} // namespace

namespace {

TEST_F(MenuSession, CurrencyAndUnlockVideosPayTheirKind) {
    struct Case {
        const char* what;
        std::function<void(LevelSceneController&)> ask;
        int notes, diamonds;
        bool unlocks;
    };
    const std::vector<Case> cases = {
        {"music notes", [](LevelSceneController& m) { m.requestMusicNoteByViewingVideoAds(); }, 500, 20, false},
        {"diamonds", [](LevelSceneController& m) { m.requestDiamondByViewingVideoAds(); }, 0, 35, false},
        {"a song", [](LevelSceneController& m) { m.watchVideoToUnlockSong(); }, 0, 20, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Session s({{"adsLoadDelaySeconds", "0.2"}, {"adsVideoSeconds", "1"}});
        s.menu->selectedSong = s.menu->getLevelData(11); // row 12 starts locked
        int unlockCallbacks = 0;
        s.menu->callbackUnlockSong = [&] { ++unlockCallbacks; };
        k.ask(*s.menu);
        ASSERT_TRUE(s.watchAd(1.3f));
        s.frame(2);
        EXPECT_EQ(s.gameManagers.getTotalMusicNote(), k.notes);
        EXPECT_EQ(s.gameManagers.getTotalDiamond(), k.diamonds);
        EXPECT_EQ(s.menu->totalNoteText->text, std::to_string(k.notes));
        EXPECT_EQ(s.menu->totalDiamondText->text, std::to_string(k.diamonds));
        EXPECT_EQ(s.menu->selectedSong->isUnlock(), k.unlocks);
        EXPECT_EQ(unlockCallbacks, k.unlocks ? 1 : 0);
        if (k.unlocks) {
            EXPECT_TRUE(s.gameManagers.receiveModeInfos("MarbrelInstTrack")->isUnlock) << "saved";
            EXPECT_FALSE(s.menu->callbackUnlockSong) << "a pending unlock callback runs once";
        }
    }
}

// A row unlocked by its video shows its unlocked panel when the video pays, also when the list
// bound its cells again while the video played (a trailer that lands then has it do so).
TEST_F(MenuSession, ARowUnlockedByItsVideoShowsItThoughTheListWasBoundAgainMeanwhile) {
    Session s({{"adsLoadDelaySeconds", "0.2"}, {"adsVideoSeconds", "1"}});
    s.seconds(0.5f); // the video loads
    ASSERT_TRUE(s.tapInCell(12, "Locked/Video"));
    ASSERT_TRUE(s.runUntil([&] { return s.adShown(); }, 10.0f));
    s.menu->rebindVisibleCells();
    ASSERT_TRUE(s.watchAd(1.3f));
    s.frame(2);
    ASSERT_TRUE(s.menu->getLevelData(11)->isUnlock());
    const auto& cell = *s.cellOf(12)->get<ScrollIndexCallback33>();
    EXPECT_TRUE(cell.panelUnlock->activeSelf());
    EXPECT_FALSE(cell.panelLock->activeSelf()) << "a locked face would sell the song again";
}

TEST_F(MenuSession, AResumePaidJustAfterItsVideoClosedStillResumes) {
    // Some ad networks report the payout after the closing: the decision waits for both.
    for (bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "paid after closing" : "closed without pay");
        Session s({{"adsLoadDelaySeconds", "1000"}});
        s.launch(2, GameMode::NORMAL);
        s.startRun();
        ASSERT_TRUE(s.loseRun());
        s.c->showVideoAdsToResumeGame();
        s.menu->cancelTag("videoAds"); // the provider's answers come by hand below
        s.menu->onVideoAdsClosed();
        s.frame(10);
        if (paid) s.menu->onVideoAdRewarded();
        s.seconds(3.5f);
        EXPECT_EQ(s.gc->isGameOverScreenShow(), !paid);
        EXPECT_EQ(s.c->resumesTaken, paid ? 1 : 0);
    }
}

TEST_F(MenuSession, TheNotesCounterCountsThePlayersNotesAndTheTutorialHintsWhileItsFirstNoteIsFar) {
    Session s;
    s.launch(1, GameMode::NORMAL);
    s.startRun();
    EXPECT_EQ(s.gc->statNotePressed->text, "0/17") << "32 events, 17 of them the player's";
    s.seconds(1.0f);
    EXPECT_TRUE(s.gc->tutorialHint->activeInHierarchy());
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.c->score > 0; }, 20.0f));
    s.frame();
    EXPECT_FALSE(s.gc->tutorialHint->activeInHierarchy()) << "gone with the first hit";
    EXPECT_EQ(s.gc->statNotePressed->text, "1/17");
}

} // namespace
