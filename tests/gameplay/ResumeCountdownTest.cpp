// The resume steps on a real play screen: what comes back onto the field, where the camera and
// the music go, and the countdown view's own rules.
#include <gtest/gtest.h>

#include "engine/render/Text.hpp"
#include "gameplay/CountdownView.hpp"
#include "gameplay/GameplayTestSupport.hpp"

using gameplaytest::Screen;

namespace {

// A tile belongs to one of these three lists at a time, so the sum stays at 30. A lower sum means
// a tile was dropped, a higher one that it sits in two lists.
std::size_t poolTotal(const InGameController& c) {
    return c.trackedNotes.size() + c.trackedPosNotesMissed.size() + c.tilesPool.size();
}

TEST(Resume, AHoldUnderWayAtTheLossGoesBackToThePool) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    TileInfo* hold = s.place(1, 20.0f);
    // Turns the placed tile into a hold. It was placed first, so it is at the front of the track
    // list, as the assertion below confirms before the reset.
    hold->setupLongNote(6.0f);
    s.place(2, 24.0f);
    ASSERT_TRUE(c.trackedNotes.front()->isLongNote());
    c.resetLongNoteFirstPosition();
    EXPECT_EQ(poolTotal(c), 30u) << "the hold is back in the pool, not lost to it";
    EXPECT_EQ(c.tilesPool.back(), hold);
    EXPECT_EQ(c.trackedNotes.size(), 1u);
}

TEST(Resume, MissedNotesAfterTheSavedHitComeBackFirstInTheOrderMissed) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    TileInfo* early = s.place(0, 10.0f);
    TileInfo* late1 = s.place(1, 12.0f);
    TileInfo* late2 = s.place(2, 14.0f);
    TileInfo* ahead = s.place(3, 30.0f);
    early->sample = 100.0f;
    late1->sample = 300.0f;
    late2->sample = 400.0f;
    // Plays out a miss by hand: the tile leaves the track list before it joins the missed list, so
    // it is never in both.
    for (TileInfo* t : {early, late1, late2}) {
        c.removeNotesFromTrackList(t);
        c.trackedPosNotesMissed.push_back(t);
    }
    // The saved hit at 200 splits the misses: 100 lies before it and goes to the pool, while 300
    // and 400 go back ahead of the note still on the field.
    c.savedCamPos->tileSample = 200.0f;
    c.countNotePressed = 5;
    c.addNoteMissedBack();
    ASSERT_EQ(c.trackedNotes.size(), 3u);
    EXPECT_EQ(c.trackedNotes[0], late1);
    EXPECT_EQ(c.trackedNotes[1], late2);
    EXPECT_EQ(c.trackedNotes[2], ahead);
    EXPECT_TRUE(late1->isClickable);
    EXPECT_EQ(c.tilesPool.back(), early) << "a miss before the saved hit is recycled";
    EXPECT_TRUE(c.trackedPosNotesMissed.empty());
    // 5 + 3: the recycled miss is counted as well as the two that return.
    EXPECT_EQ(c.countNotePressed, 8) << "every missed note counts once more";
    EXPECT_EQ(poolTotal(c), 30u);
}

TEST(Resume, TheMusicGoesBackToWhereTheRewoundCameraStandsPlusTheWait) {
    if (!gameplaytest::haveResources()) GTEST_SKIP() << "build tamberlit_resources first";
    // The camera goes back REWIND_SECONDS of travel before the hit; the music waits
    // RESUME_MUSIC_DELAY after play resumes; both meet again when the music starts.
    struct Case {
        GameMode mode;
        float pitch, spacing;
    };
    for (const Case& k :
         {Case{GameMode::NORMAL, 1.0f, 0.7f}, Case{GameMode::HARD, 1.0f, 1.2f}, Case{GameMode::EXPERT, 1.2f, 1.0f}}) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        Screen s(k.mode, 2);
        InGameController& c = *s.c;
        ASSERT_TRUE(s.runUntil([&] { return c.isSongReady(); }, 5.0f));
        c.savedCamPos->audioTime = 10.0f + InGameController::ONE_HIT_LEAD_SECONDS; // hit at 10 s
        // Stands for a height that was already rewound when the hit was saved, so the camera must
        // be put at exactly 50.
        c.savedCamPos->cameraPos = {0.0f, 50.0f, 0.0f};
        c.animateCameraBack();
        EXPECT_FLOAT_EQ(c.tileCamera->transform().localPosition.y, 50.0f);
        // Pitch turns seconds of play into seconds of song, and spacing scales the rewind alone.
        // With R for the rewind and D for the delay, NORMAL gives 10 - 0.7R + D, HARD 10 - 1.2R +
        // D and EXPERT 10 - 1.2R + 1.2D.
        const float expected = 10.0f - InGameController::REWIND_SECONDS * k.spacing * k.pitch +
                               InGameController::RESUME_MUSIC_DELAY * k.pitch;
        EXPECT_NEAR(c.musicGameController->getAudioTime(), expected, 1e-4f);
        // Without a saved hit the song starts over, its music a second after the camera.
        c.savedCamPos->audioTime = 0.0f;
        c.animateCameraBack();
        EXPECT_FLOAT_EQ(c.musicGameController->getAudioTime(), 0.0f);
    }
}

TEST(CountdownView, CountsFourToOneAndStopRunsItsCompletionOnce) {
    Screen s(GameMode::NORMAL);
    CountdownView& view = *s.c->myCountDown;
    int completions = 0;
    view.DoCountDown([&] { ++completions; });
    EXPECT_EQ(view.lbCountdown->text, "4");
    // The extra 0.05 s, three frames, carries the count clearly past the one-second change.
    s.seconds(1.05f);
    EXPECT_EQ(view.lbCountdown->text, "3");
    view.stop();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(view.object().activeSelf());
    // Longer than what was left of the count, so a timer still running would have fired by now.
    s.seconds(5.0f);
    EXPECT_EQ(completions, 1) << "the stopped count does not end the run a second time";
}

TEST(CountdownView, AFrozenCountGoesOnFromItsNumberAndANewOfferShowsTheOfferLayout) {
    Screen s(GameMode::NORMAL);
    CountdownView& view = *s.c->myCountDown;
    int completions = 0;
    view.DoCountDown([&] { ++completions; });
    s.seconds(2.05f);
    // Unlike stop(), this freezes the count without running the completion; a call here would make
    // the final total 2.
    view.StopCountdown();
    view.toggleView(true);
    s.seconds(3.0f);
    EXPECT_EQ(view.lbCountdown->text, "2") << "frozen";
    EXPECT_FALSE(view.isPause()) << "a stopped count holds no timeline";
    view.resumeCount();
    EXPECT_TRUE(view.display1->activeSelf());
    EXPECT_FALSE(view.display2->activeSelf());
    s.seconds(1.05f);
    EXPECT_EQ(view.lbCountdown->text, "1");
    s.seconds(1.0f);
    EXPECT_EQ(completions, 1);
    // After finishing, the label is back at the first number, ready for the next count.
    EXPECT_EQ(view.lbCountdown->text, "4");
}

} // namespace
