// The setting that picks the window's renderer, and the automatic choice's rule for OpenGL
// drivers that rasterise on the CPU.
#include <gtest/gtest.h>

#include <string>

#include "engine/backend/sdl/RendererChoice.hpp"

using engine::RendererChoice;

TEST(RendererChoice, SettingWordsAreReadWhateverTheirCase) {
    struct Case {
        const char* word;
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
    for (RendererChoice c : {RendererChoice::Automatic, RendererChoice::Software, RendererChoice::Accelerated})
        EXPECT_EQ(engine::parseRendererChoice(engine::rendererChoiceWord(c)), c);
}

TEST(RendererChoice, AutomaticDropsOpenGlThatRasterisesOnTheCpu) {
    struct Case {
        const char* glRenderer;
        bool keep;
    };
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
