// The note tile on a real gameplay screen: lanes, placement, holds and their break points, and
// the test for leaving the view.
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Sprite.hpp"
#include "gameplay/BreakPointLongNote.hpp"
#include "gameplay/GameplayTestSupport.hpp"

using gameplaytest::Screen;

namespace {

// Puts pooled note tiles of a real gameplay screen through their life: laid out in lanes, placed,
// turned into holds, drawn, pressed and reset. A hold needs setPosition before setupLongNote, as
// its end is measured from where the tile stands. The test then feeds drawTail a rising crosshair
// height until it returns false, and the callbacks record which break points fired. Most expected
// heights are written in multiples of the tile's own height, so they follow the tile's size.
TEST(TileLanes, PhoneAndTabletLayouts) {
    struct Case {
        int width, height;
        bool tablet;
        float x[4];
    };
    // Lanes are evenly spaced: 0.83125 apart on the phone (-1.0875 + 0.83125 = -0.25625) and
    // 0.7375 on the tablet. Lane 2 stays at 0.575 in both.
    const Case cases[] = {
        {1080, 1920, false, {-1.0875f, -0.25625f, 0.575f, 1.40625f}},
        {1536, 2048, true, {-0.9f, -0.1625f, 0.575f, 1.3125f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        Screen s(GameMode::NORMAL, 0, k.width, k.height);
        TileInfo* t = s.c->tilesPool.back();
        t->initTileWidthHeight(GameMode::NORMAL, k.tablet);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(t->posX[static_cast<std::size_t>(i)], k.x[i], 1e-4f);
        EXPECT_FLOAT_EQ(t->tileWidth, 1.1f);
    }
}

TEST(TilePlacement, PoolOfThirtyRestsAsideAndKeepsArrowProportions) {
    Screen s(GameMode::NORMAL);
    ASSERT_EQ(s.c->tilesPool.size(), 30u);
    for (TileInfo* t : s.c->tilesPool) {
        // The resting place lies far left of the lanes, whose x runs from about -1.09 to 1.41.
        EXPECT_EQ(t->transform().localPosition, (engine::Vec3{-100.0f, 31.6f, 0.0f}));
        EXPECT_EQ(t->object().parent(), s.c->tileRoot);
    }
    TileInfo* t = s.c->tilesPool.front();
    // The arrow's drawn bounds must equal the tile's width and height, which the controller also
    // holds as its own tileWidth and tileHeight.
    const engine::Rect b = t->arrows[0]->worldBounds();
    EXPECT_NEAR(b.width, 1.1f, 1e-5f);
    EXPECT_NEAR(b.height, t->height, 1e-5f);
    EXPECT_FLOAT_EQ(s.c->tileWidth, 1.1f);
    EXPECT_FLOAT_EQ(s.c->tileHeight, t->height);
}

TEST(TilePlacement, DirectionPayloadAndLane) {
    Screen s(GameMode::NORMAL);
    struct Case {
        int randX, direction, payload;
        int shownArrow; // -1: none shown
    };
    // A direction other than -1 overrides randX as the lane. The arrow shown is the lane's, and
    // the payload decides whether it shows: {0, 2, 1, 2} goes to lane 2 and shows arrow 2 although
    // the payload is 1, while payloads 0 and -1 show none.
    const Case cases[] = {{1, -1, 1, 1}, {0, 2, 1, 2}, {3, -1, 0, -1}, {2, -1, -1, -1}, {0, 3, 3, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.randX << "/" << k.direction << "/" << k.payload);
        TileInfo* t = s.c->tilesPool.back();
        // One tile serves all the cases, so it is put back to its resting state before each
        // placement.
        t->Reset();
        t->setPosition(k.randX, 5.0f, k.payload, k.direction);
        const int lane = k.direction != -1 ? k.direction : k.randX;
        EXPECT_EQ(t->randomX, lane);
        EXPECT_FLOAT_EQ(t->transform().localPosition.x, t->posX[static_cast<std::size_t>(lane)]);
        // The given y is added to the resting height: 31.6 + 5.0 = 36.6.
        EXPECT_FLOAT_EQ(t->transform().localPosition.y, 36.6f);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t->arrows[static_cast<std::size_t>(i)]->object().activeSelf(), i == k.shownArrow) << i;
    }
}

TEST(TileHold, OpponentHoldShowsNoTail) {
    Screen s(GameMode::NORMAL);
    TileInfo* t = s.c->tilesPool.back();
    // Payload 0 makes this an opponent's note; the player's holds in the tests below use payload
    // 1.
    t->setPosition(2, 0.0f, 0, -1);
    t->setupLongNote(4.5f);
    EXPECT_TRUE(t->isLongNote());
    EXPECT_FALSE(t->sprite->object().activeInHierarchy());
    EXPECT_FALSE(t->longTail->object().activeInHierarchy());
}

TEST(TileHold, BreakPointsFireOncePerTileHeightUntilTheHoldIsUsedUp) {
    Screen s(GameMode::NORMAL);
    TileInfo* t = s.c->tilesPool.back();
    t->setPosition(1, 0.0f, 1, -1);
    const float h = t->height;
    // scaleY 4.5: the hold is 4.5 tile heights in total.
    t->setupLongNote(4.5f);
    const float y = t->transform().localPosition.y;
    // Two points are made per tile height, 2 * 4.5 = 9, which is more than the hold can fire.
    ASSERT_EQ(t->breakpoints->breakPoints.size(), 9u);
    EXPECT_NEAR(t->heightTotalNote, 4.5f * h, 1e-4f);
    EXPECT_NEAR(t->finalLongNoteY, y + 3.5f * h, 1e-4f);
    EXPECT_TRUE(t->longTail->object().activeInHierarchy());
    // The head takes one of the 4.5 tile heights, which leaves 3.5 for the tail.
    EXPECT_NEAR(t->longTail->size.y, 3.5f * h, 1e-4f);

    std::vector<float> fired;
    int completed = 0;
    auto cb = [&](float at) { fired.push_back(at); };
    auto done = [&] { ++completed; };
    // The crosshair climbs from the tile's own height in small steps.
    bool drawing = true;
    // Twenty steps climb one tile height. The length counts the head, so at y it is 1 and index 1
    // fires; at y + 3h it is 4 and index 4 fires. The hold ends at 4.5, before index 5.
    for (float hitY = y; drawing; hitY += h * 0.05f) drawing = t->drawTail(hitY, cb, done);
    // Index 1 fires as soon as the crosshair reaches the tile, then one per tile height: 1 to 4.
    ASSERT_EQ(fired.size(), 4u);
    for (std::size_t i = 0; i < fired.size(); ++i) EXPECT_NEAR(fired[i], y + static_cast<float>(i + 1) * h, 1e-4f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t->longTail->object().activeSelf());
    // A used-up hold keeps returning false, and the completion callback may be null.
    EXPECT_FALSE(t->drawTail(t->finalLongNoteY, cb, nullptr));
}

TEST(TileHold, AHoldUsedUpExactlyAtABreakPointDoesNotFireIt) {
    Screen s(GameMode::NORMAL);
    TileInfo* t = s.c->tilesPool.back();
    t->setPosition(1, 0.0f, 1, -1);
    const float h = t->height;
    t->setupLongNote(5.0f); // 10 points; index 5 would fire where the hold ends
    const float y = t->transform().localPosition.y;
    std::vector<int> indices;
    // Turns the reported height back into its index. Adding 0.5 before the cast rounds to the
    // nearest, so 2.9999 gives 3 and not 2.
    auto cb = [&](float at) { indices.push_back(static_cast<int>((at - y) / h + 0.5f)); };
    // The body is empty because drawTail does the work in the condition and ends the loop when the
    // hold is used up.
    for (float hitY = y; t->drawTail(hitY, cb, nullptr); hitY += h * 0.05f) {
    }
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4}));
}

TEST(TileHold, JumpOverSeveralPointsFiresOnlyTheLast) {
    BreakPointLongNote bp;
    // Point n lies at 10 + 2n, so index 1 reports 12 and index 3 reports 16. Index 2, at 14, is
    // passed over in the jump and stays silent when it is asked for later.
    bp.initBreakPoint(9, 10.0f, 2.0f);
    std::vector<float> fired;
    auto cb = [&](float at) { fired.push_back(at); };
    bp.compareBreakPointAndDoAction(1, cb); // drawn length: 1.5 tile heights
    bp.compareBreakPointAndDoAction(3, cb); // jumps to 3.5
    bp.compareBreakPointAndDoAction(3, cb);
    bp.compareBreakPointAndDoAction(2, cb);
    bp.compareBreakPointAndDoAction(9, cb); // beyond the array
    EXPECT_EQ(fired, (std::vector<float>{12.0f, 16.0f}));
    EXPECT_EQ(bp.currIndexBreakPoint, 3);
    // Setting up with no points must also clear the nine from before, since tiles are reused.
    bp.initBreakPoint(0, 0.0f, 1.0f);
    EXPECT_TRUE(bp.breakPoints.empty());
}

TEST(TileView, HiddenOnlyOnceTheTopEdgeHasLeftTheView) {
    Screen s(GameMode::NORMAL);
    TileInfo* t = s.place(1, 20.0f);
    const float h = t->height;
    engine::Camera& cam = *s.c->tileCamera;
    // The view's bottom edge is 6 below the camera; the note's top edge is h/2 above its centre.
    cam.transform().localPosition.y = 20.0f + 6.0f + h * 0.5f - 0.01f;
    EXPECT_FALSE(t->isHiddenUnderCamera(cam));
    cam.transform().localPosition.y = 20.0f + 6.0f + h * 0.5f + 0.01f;
    EXPECT_TRUE(t->isHiddenUnderCamera(cam));

    TileInfo* hold = s.place(2, 40.0f);
    hold->setupLongNote(8.0f);
    // A hold counts its total height less four tile heights.
    const float edge = 40.0f + 6.0f + (hold->heightTotalNote - 4.0f * h);
    cam.transform().localPosition.y = edge - 0.01f;
    EXPECT_FALSE(hold->isHiddenUnderCamera(cam));
    cam.transform().localPosition.y = edge + 0.01f;
    EXPECT_TRUE(hold->isHiddenUnderCamera(cam));
}

TEST(TilePress, FadesEvenWhenNoLongerClickable) {
    Screen s(GameMode::NORMAL);
    TileInfo* t = s.place(0, 10.0f);
    t->markAsTouched();
    EXPECT_FALSE(t->IsClickable());
    // The tile was already marked as touched, so the fade must not depend on its being clickable.
    t->Press();
    s.frame(10);
    EXPECT_FLOAT_EQ(t->sprite->color.a, 0.0f);
    // Reset has to undo the touch, the fade and the position together, or the next note to use
    // this tile would start invisible or dead.
    t->Reset();
    EXPECT_TRUE(t->IsClickable());
    EXPECT_FLOAT_EQ(t->sprite->color.a, 1.0f);
    EXPECT_EQ(t->transform().localPosition, (engine::Vec3{-100.0f, 31.6f, 0.0f}));
}

} // namespace
