#pragma once
// Phone or tablet, from the screen size the engine reports. The answer sets the lane layout.

enum class ENUM_Device_Type { Tablet = 0, Phone = 1 };

class DeviceTypeChecker {
public:
    // Screen diagonal in inches; infinite when the platform reports 0 dpi.
    static float DeviceDiagonalSizeInInches();
    // Tablet when the diagonal is over 6.5 in and the long side is less than twice the short one.
    static ENUM_Device_Type GetDeviceType();
    static bool isTablet();

    static constexpr float TABLET_MIN_DIAGONAL = 6.5f; // inches, exclusive
};
