/*
 * Classifies the current display from its pixel size and dpi, reading both afresh on each call, so
 * the answer follows a resized window.
 */
#include "services/DeviceTypeChecker.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Display.hpp"

float DeviceTypeChecker::DeviceDiagonalSizeInInches() {
    const engine::DisplayInfo& d = engine::Display::current();
    const float w = static_cast<float>(d.width) / d.dpi;
    const float h = static_cast<float>(d.height) / d.dpi;
    return std::sqrt(w * w + h * h);
}

ENUM_Device_Type DeviceTypeChecker::GetDeviceType() {
    const engine::DisplayInfo& d = engine::Display::current();
    const int longSide = std::max(d.width, d.height);
    const int shortSide = std::min(d.width, d.height);
    // A screen without a size (minimised window) cannot be a tablet, and must not divide by 0.
    if (shortSide <= 0) return ENUM_Device_Type::Phone;
    // Integer division drops the fraction, so "ratio < 2" holds for anything short of 2:1.
    // 2048x1536 at 264 dpi gives ratio 1 and about 9.7 inches, a tablet; 2400x1080 gives 2, a
    // phone at any diagonal.
    const int ratio = longSide / shortSide;
    if (DeviceDiagonalSizeInInches() > TABLET_MIN_DIAGONAL && ratio < 2) return ENUM_Device_Type::Tablet;
    return ENUM_Device_Type::Phone;
}

bool DeviceTypeChecker::isTablet() { return GetDeviceType() == ENUM_Device_Type::Tablet; }
