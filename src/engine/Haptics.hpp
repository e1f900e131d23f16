#pragma once
// The device's rumble motor, as the running back-end offers it. The window back-end hands out one
// that looks for a rumble-capable controller or haptic device (its rumble fails when there is
// none); the headless back-end has none, and callers fall back to what they do without.
#include <string>

namespace engine {

class Haptics {
public:
    virtual ~Haptics() = default;

    // Runs the motor for `milliseconds`; false when the device refused (it was unplugged, ...).
    virtual bool rumble(int milliseconds) = 0;
    // What the motor belongs to, for the log ("game controller: Xbox 360 Controller").
    virtual std::string name() const = 0;

    // The running engine's motor, or nullptr. The engine sets it from its back-end when it is
    // made and clears it when it goes, so it never outlives the device behind it.
    static Haptics* current();
    static void setCurrent(Haptics* haptics);
};

} // namespace engine
