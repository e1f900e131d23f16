// Screenshots written by the window back-end read back, through SDL_image, as the very pixels
// that were saved, whatever the surface's pixel format.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/backend/sdl/PngWriter.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The name ends up both in the test's name and in the file's, so it must be unique and hold only
// characters that GoogleTest accepts there.
struct FormatCase {
    const char* name;
    Uint32 format;
    bool alpha; // the format keeps alpha; without it every pixel reads back opaque
};

class PngWriterFormats : public ::testing::TestWithParam<FormatCase> {};

// A pattern where every channel varies apart from the others, alpha too.
SDL_Color patternAt(int x, int y) {
    // The casts wrap the larger products, so 450 for red at (12, 6) is stored as 194. Alpha runs
    // from 255 down to 117 on the 13 by 7 surface and never reaches 0.
    return {static_cast<Uint8>(x * 37 + y), static_cast<Uint8>(y * 53 + 7), static_cast<Uint8>((x ^ y) * 11),
            static_cast<Uint8>(255 - x * 9 - y * 5)};
}

fs::path tempPng(const std::string& name) {
    // The process id keeps test runs going on at the same time from writing over each other's
    // files.
    return fs::temp_directory_path() / ("tamberlit-png-" + std::to_string(::getpid()) + "-" + name + ".png");
}

} // namespace

TEST_P(PngWriterFormats, ASavedSurfaceReadsBackPixelForPixel) {
    const FormatCase& c = GetParam();
    constexpr int W = 13, H = 7; // odd sizes: rows are padded in some formats
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, c.format);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const SDL_Color p = patternAt(x, y);
            // Rows are found through the pitch, in bytes, since a row may be longer than its
            // pixels need.
            auto* row = reinterpret_cast<Uint8*>(s->pixels) + y * s->pitch;
            const Uint32 value = SDL_MapRGBA(s->format, p.r, p.g, p.b, p.a);
            SDL_memcpy(row + x * s->format->BytesPerPixel, &value, s->format->BytesPerPixel);
        }
    const fs::path file = tempPng(c.name);
    ASSERT_TRUE(PngWriter::save(*s, file.string()));
    SDL_FreeSurface(s);

    SDL_Surface* raw = IMG_Load(file.string().c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // RGBA32 means the bytes lie in memory as red, green, blue, alpha on any byte order, which is
    // what px[0] to px[3] rely on below.
    SDL_Surface* back = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, W);
    EXPECT_EQ(back->h, H);
    // Differing pixels are counted and reported once, instead of up to 91 separate failures.
    int wrong = 0;
    // The size checks above do not stop the test, so the loops also stay within the surface that
    // was read back.
    for (int y = 0; y < H && y < back->h; ++y)
        for (int x = 0; x < W && x < back->w; ++x) {
            const Uint8* px = reinterpret_cast<const Uint8*>(back->pixels) + y * back->pitch + x * 4;
            const SDL_Color want = patternAt(x, y);
            const Uint8 alpha = c.alpha ? want.a : 255;
            if (px[0] != want.r || px[1] != want.g || px[2] != want.b || px[3] != alpha) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels that differ in " << file;
    SDL_FreeSurface(back);
    fs::remove(file);
}

// The last argument names each case after its format, so a failure shows Argb8888 rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Formats, PngWriterFormats,
                         ::testing::Values(FormatCase{"Argb8888", SDL_PIXELFORMAT_ARGB8888, true},
                                           FormatCase{"Abgr8888", SDL_PIXELFORMAT_ABGR8888, true},
                                           FormatCase{"Rgb888", SDL_PIXELFORMAT_RGB888, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngWriter, AFileThatCannotBeWrittenIsRefused) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    // Two folders on the way are absent, so save must report the failure, and the second check
    // shows that it left no file behind.
    const fs::path missing = fs::temp_directory_path() / "tamberlit-no-such-folder" / "x" / "shot.png";
    EXPECT_FALSE(PngWriter::save(*s, missing.string()));
    EXPECT_FALSE(fs::exists(missing));
    SDL_FreeSurface(s);
}
