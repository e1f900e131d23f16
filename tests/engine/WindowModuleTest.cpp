// The game's executable leaves the window's libraries to the window module (the installed game
// opening its window is in tests/app/InstallTest.cpp).
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// Headless runs must not pay for SDL, its image and font libraries or OpenAL.
TEST(WindowModule, TheGameLinksNoneOfTheWindowsLibraries) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("ldd " + std::string(TAMBERLIT_EXE)).c_str(), "r"), pclose);
    ASSERT_TRUE(p);
    std::string linked;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), int(buf.size()), p.get())) linked += buf.data();
    EXPECT_NE(linked.find("libmpg123"), std::string::npos) << linked; // the listing worked
    for (const char* lib : {"libSDL2", "libopenal", "libfreetype", "libX11"})
        EXPECT_EQ(linked.find(lib), std::string::npos) << lib << " in\n" << linked;
}

} // namespace
