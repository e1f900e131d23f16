/*
 * Adds the component to a panel under several display sizes and checks the scale it leaves. The
 * display is set before the component is added, and no frame is run, so the adjustment has to
 * happen during add.
 */
#include <gtest/gtest.h>

#include "engine/Display.hpp"
#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "services/AutoScaleYByScreen.hpp"

using engine::Vec3;

// The factor is height / width divided by 16 / 9: 2048 / 1536 = 1.333, which gives 0.75. With
// forceX the x scale of 2 becomes 0.75 itself, not 1.5. For 1080 x 2340 the factor is about 1.22,
// so nothing changes.
TEST(AutoScaleYByScreen, SqueezesOnlyScreensWiderThanNineBySixteen) {
    struct Case {
        int w, h;
        bool forceX;
        Vec3 expected;
    };
    const Case cases[] = {
        {1536, 2048, false, {2, 0.75f, 3}}, // 3:4 tablet
        {1536, 2048, true, {0.75f, 0.75f, 3}},
        {1080, 1920, false, {2, 1, 3}}, // 9:16: factor 1, untouched
        {1080, 2340, true, {2, 1, 3}},  // taller phone: factor above 1, untouched
    };
    const auto saved = engine::Display::current();
    for (const auto& c : cases) {
        engine::Display::set({c.w, c.h, 400});
        engine::LogCapture log;
        engine::Scene scene;
        auto& o = scene.createObject("panel");
        o.transform.localScale = {2, 1, 3};
        o.add<AutoScaleYByScreen>(c.forceX);
        EXPECT_EQ(o.transform.localScale, c.expected) << c.w << "x" << c.h << " forceX=" << c.forceX;
        EXPECT_EQ(log.count("scale "), 1);
    }
    // The display is global, so later tests would otherwise see the last case's size.
    engine::Display::set(saved);
}
