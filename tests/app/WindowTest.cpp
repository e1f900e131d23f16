// The real binary opens its window (SDL's offscreen driver, software renderer), draws the title
// card and saves its last frame.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The defaults double as the result of a failed load: a size of 0 by 0 fails the test's size
// checks.
struct Shot {
    int width = 0, height = 0;
    std::set<Uint32> colours;
    Uint32 centre = 0, corner = 0;
};

Shot load(const fs::path& png) {
    Shot shot;
    SDL_Surface* raw = IMG_Load(png.string().c_str());
    if (!raw) return shot;
    // After the conversion each pixel is one 32-bit value, whatever format the PNG was stored in,
    // so colours can be compared and counted as integers.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    shot.width = s->w;
    shot.height = s->h;
    const auto* px = static_cast<const Uint32*>(s->pixels);
    // The pitch is the length of a row in bytes and may include padding, so rows are stepped by it
    // and not by the width. A pitch of 2160 bytes gives 540 pixels.
    const int stride = s->pitch / 4;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) shot.colours.insert(px[y * stride + x]);
    shot.centre = px[(s->h / 2) * stride + s->w / 2];
    shot.corner = px[0];
    SDL_FreeSurface(s);
    return shot;
}

// The data folder must exist already, because the shell opens out.log in it before the program
// starts. The result is the raw status from system(), where 0 means a normal exit without error.
int runWindow(const fs::path& png, const fs::path& dataDir, int frames) {
    const std::string cmd = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" + std::string(TAMBERLIT_EXE) +
                            "' --frames " + std::to_string(frames) + " --data-dir '" + dataDir.string() +
                            "' --screenshot '" + png.string() + "' > '" + (dataDir / "out.log").string() + "' 2>&1";
    return std::system(cmd.c_str());
}

} // namespace

TEST(Window, TitleCardScreenshotIsAPortraitFrameWithArt) {
    const fs::path dir = fs::temp_directory_path() / ("tamberlit-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path png = dir / "title.png";
    ASSERT_EQ(runWindow(png, dir, 30), 0);
    ASSERT_TRUE(fs::exists(png));
    const Shot shot = load(png);
    EXPECT_EQ(shot.width, 540);
    EXPECT_EQ(shot.height, 960);
    // Gradients, glows, anti-aliased edges and text: many colours, not a cleared screen.
    EXPECT_GT(shot.colours.size(), 200u);
    // Guards against a plain fill: the middle of the card must differ from the top left pixel.
    EXPECT_NE(shot.centre, shot.corner);
    fs::remove_all(dir);
}
