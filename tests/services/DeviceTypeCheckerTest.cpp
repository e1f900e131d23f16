/*
 * Checks the screen diagonal and the phone or tablet decision built on size and shape. The display
 * information is global, so the fixture saves it before each test and puts it back afterwards,
 * leaving each case free to set its own.
 */
#include "services/DeviceTypeChecker.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/Display.hpp"

namespace {

class DeviceTypeCheckerTest : public ::testing::Test {
protected:
    void SetUp() override { saved = engine::Display::current(); }
    void TearDown() override { engine::Display::set(saved); }
    engine::DisplayInfo saved;
};

TEST_F(DeviceTypeCheckerTest, DiagonalComesFromPixelsAndDpi) {
    engine::Display::set({1080, 1920, 420.0f});
    EXPECT_NEAR(DeviceTypeChecker::DeviceDiagonalSizeInInches(), 5.2450f, 1e-4f);
    engine::Display::set({780, 1040, 200.0f});
    EXPECT_EQ(DeviceTypeChecker::DeviceDiagonalSizeInInches(), 6.5f);
    engine::Display::set({1080, 1920, 0.0f});
    EXPECT_TRUE(std::isinf(DeviceTypeChecker::DeviceDiagonalSizeInInches()));
}

// The size limit is exclusive: 1300 / 200 = 6.5 is a phone and 1320 / 200 = 6.6 a tablet. Screens
// of 2:1 or longer are phones however large. With dpi 0 the infinite diagonal passes the size
// test, so the shape alone decides.
TEST_F(DeviceTypeCheckerTest, TabletNeedsAMoreThanSixAndAHalfInchScreenUnderTwoToOne) {
    struct Case {
        const char* name;
        engine::DisplayInfo display;
        ENUM_Device_Type expected;
    };
    const Case cases[] = {
        {"6.5 in exactly, 3:4", {780, 1040, 200.0f}, ENUM_Device_Type::Phone},
        {"6.6 in, 3:4", {792, 1056, 200.0f}, ENUM_Device_Type::Tablet},
        {"6.6 in, 4:3 landscape", {1056, 792, 200.0f}, ENUM_Device_Type::Tablet},
        {"10 in, 1536 x 2048", {1536, 2048, 256.0f}, ENUM_Device_Type::Tablet},
        {"16:9 counts as ratio 1", {1080, 1920, 200.0f}, ENUM_Device_Type::Tablet},
        {"typical 16:9 phone", {1080, 1920, 420.0f}, ENUM_Device_Type::Phone},
        {"2:1, huge", {1000, 2000, 50.0f}, ENUM_Device_Type::Phone},
        {"19.5:9, huge", {1080, 2340, 100.0f}, ENUM_Device_Type::Phone},
        {"dpi 0, 3:4", {1536, 2048, 0.0f}, ENUM_Device_Type::Tablet},
        {"dpi 0, 2:1", {1080, 2160, 0.0f}, ENUM_Device_Type::Phone},
        {"no size", {0, 0, 0.0f}, ENUM_Device_Type::Phone},
    };
    for (const Case& c : cases) {
        engine::Display::set(c.display);
        EXPECT_EQ(DeviceTypeChecker::GetDeviceType(), c.expected) << c.name;
        EXPECT_EQ(DeviceTypeChecker::isTablet(), c.expected == ENUM_Device_Type::Tablet) << c.name;
    }
}

} // namespace
