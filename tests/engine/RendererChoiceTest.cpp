// The setting that picks the window's renderer, and the automatic choice's rule for OpenGL
// drivers that rasterise on the CPU.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/backend/sdl/RendererChoice.hpp"

using engine::RendererChoice;

TEST(RendererChoice, SettingWordsAreReadWhateverTheirCase) {
    struct Case {
        const char* word;
        // An empty optional stands for a word that is not a setting. The parser must report that
        // rather than fall back to a default, so a partial word such as "soft" is refused instead
        // of being taken for "software".
        std::optional<RendererChoice> choice;
    };
    const Case cases[] = {
        {"software", RendererChoice::Software},
        {"Software", RendererChoice::Software},
        {"accelerated", RendererChoice::Accelerated},
        {"ACCELERATED", RendererChoice::Accelerated},
        {"auto", RendererChoice::Automatic},
        {"", RendererChoice::Automatic},
        {"opengl", std::nullopt},
        {"soft", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(engine::parseRendererChoice(c.word), c.choice);
    }
}

TEST(RendererChoice, EveryChoiceReadsBackFromItsWord) {
    // The round trip also catches a word that the parser does not know, because an empty optional
    // never equals a choice.
    for (RendererChoice c : {RendererChoice::Automatic, RendererChoice::Software, RendererChoice::Accelerated})
        EXPECT_EQ(engine::parseRendererChoice(engine::rendererChoiceWord(c)), c);
}

TEST(RendererChoice, AutomaticDropsOpenGlThatRasterisesOnTheCpu) {
    struct Case {
        const char* glRenderer;
        bool keep;
    };
    // The rasteriser's name may stand anywhere in the string, as in "Gallium 0.4 on llvmpipe".
    // Matching on "LLVM" alone would be wrong: the Radeon row contains it too and must be kept.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", false},
        {"softpipe", false},
        {"Mesa DRI swrast", false},
        {"Software Rasterizer", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", true},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", true},
        {"Mali-G78", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glRenderer);
        EXPECT_EQ(engine::keepAcceleratedRenderer(c.glRenderer), c.keep);
    }
}

#ifdef __linux__
TEST(RendererChoice, AutomaticTriesOpenGlOnlyWhereAGraphicsDeviceNodeExists) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tamberlit-dri-" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        std::vector<const char*> entries; // files made in the folder; none at all: no folder
        bool folder;
        bool mayExist;
    };
    const Case cases[] = {
        {"no DRM folder (a container, Xvfb without a GPU)", {}, false, false},
        {"an empty DRM folder", {}, true, false},
        {"only the by-path links folder", {"by-path"}, true, false},
        {"a render node", {"renderD128"}, true, true},
        {"a primary node only", {"card0"}, true, true},
        {"both", {"by-path", "card1", "renderD129"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the folder, so entries from the case before cannot leak in, and
        // a case with folder set to false really finds none.
        fs::remove_all(dir);
        if (c.folder) fs::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the file exists before the
        // check. Even "by-path" is made as a plain file here.
        for (const char* e : c.entries) std::ofstream(dir / e).put('\n');
        EXPECT_EQ(engine::graphicsDeviceMayExist(dir.string()), c.mayExist);
    }
    fs::remove_all(dir);
}
#endif
