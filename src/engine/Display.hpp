#pragma once
// What the current backend reports about the screen. The SDL backend fills it from the window's
// display; the headless backend from its settings (tests set it directly).
namespace engine {

struct DisplayInfo {
    int width = 1080;   // pixels
    int height = 1920;  // pixels
    float dpi = 420.0f; // dots per inch; 0 when the platform cannot tell
};

class Display {
public:
    static const DisplayInfo& current() { return info(); }
    static void set(const DisplayInfo& d) { info() = d; }

private:
    static DisplayInfo& info() {
        static DisplayInfo d;
        return d;
    }
};

} // namespace engine
