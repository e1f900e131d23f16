// A bundle's zip comes from a download and may lie: sizes far beyond what it holds, a deflate
// stream that inflates past what it declares, bytes whose CRC no longer matches. Each must end in
// one clear log line and no bundle, entry or chart; none may allocate what it declares up front.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "content/BundleFixtures.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/timeline/Chart.hpp"

namespace {

using engine::Bytes;
using engine::ContentBundle;

constexpr int RATE = 44100;
constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// A playable song: its chart (deflated) and its MP3 (stored), as the content tool packs them.
Bytes songZip() {
    const std::string chart =
        timeline_test::chartJson(RATE, "Song.mp3", "SongTrack", timeline_test::evenlySpaced(4, RATE / 4));
    return timeline_test::makeZip(
        {{"Song.chart.json", Bytes(chart.begin(), chart.end())}, {"Song.mp3", timeline_test::toneMp3(1.0f, RATE)}});
}

std::uint64_t declared(const Bytes& zip, const std::string& entry) {
    return bundletest::get32(zip, bundletest::findEntry(zip, entry).central + 24);
}

// The same archive with `entry` renamed `to` (a name of the same length) in both its headers.
Bytes renamed(Bytes zip, const std::string& entry, const std::string& to) {
    const bundletest::ZipEntry e = bundletest::findEntry(zip, entry);
    std::copy(to.begin(), to.end(), zip.begin() + static_cast<std::ptrdiff_t>(e.central + 46));
    std::copy(to.begin(), to.end(), zip.begin() + static_cast<std::ptrdiff_t>(e.local + 30));
    return zip;
}

class BundleIntegrity : public ::testing::Test {
protected:
    void TearDown() override {
        ContentBundle::unloadAllBundles(true);
        engine::Settings::instance().clearOverrides();
    }
};

TEST_F(BundleIntegrity, AnIntactBundleReadsEveryEntryWhole) {
    const Bytes zip = songZip();
    auto bundle = ContentBundle::loadFromMemory(zip, "intact");
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->verifyAll());
    const auto mp3 = bundle->readAll("Song.mp3");
    ASSERT_TRUE(mp3);
    EXPECT_EQ(*mp3, timeline_test::toneMp3(1.0f, RATE));
    auto chart = bundle->loadChart("Song");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->audioClip()->samples(), RATE);
}

struct Damage {
    const char* what;
    std::function<Bytes()> make;
    std::vector<std::pair<const char*, const char*>> settings;
    bool opens;         // the archive itself opens; its damage shows when an entry is read
    const char* logged; // part of the line that says what is wrong
};

TEST_F(BundleIntegrity, ADamagedBundleEndsInOneLineAndNothingLoaded) {
    using bundletest::declareSize;
    const std::vector<Damage> rows = {
        {"an entry declaring a tebibyte",
         [] { return declareSize(songZip(), "Song.chart.json", MIB << 20); },
         {},
         false,
         // Debian's minizip (1.1) does not read the zip64 extra field: it takes the 32-bit one (4 GiB - 1).
         "Song.chart.json declares 4294967295 bytes, more than the 67108864 bytes an entry may have "
         "(bundleEntryMaxBytes)"},
        {"an entry declaring 4 GiB",
         [] { return declareSize(songZip(), "Song.mp3", 0xfffffff0u); },
         {},
         false,
         "Song.mp3 declares 4294967280 bytes"},
        {"a deflate bomb",
         [] {
             return timeline_test::makeZip({{"Song.chart.json", Bytes(32 * MIB, ' ')}});
         },
         {{"bundleEntryMaxBytes", "8388608"}},
         false,
         "declares 33554432 bytes, more than the 8388608 bytes"},
        {"entries over the bundle's total",
         [] {
             return timeline_test::makeZip(
                 {{"a.json", Bytes(6 * MIB, ' ')}, {"b.json", Bytes(6 * MIB, ' ')}, {"c.json", Bytes(6 * MIB, ' ')}});
         },
         {{"bundleTotalMaxBytes", "16777216"}},
         false,
         "more than the 16777216 bytes a bundle may have (bundleTotalMaxBytes)"},
        {"two entries of one name",
         [] {
             return renamed(timeline_test::makeZip({{"a.json", Bytes(5, ' ')}, {"b.json", Bytes(7, ' ')}}), "b.json",
                            "a.json");
         },
         {},
         false,
         "a.json is in it twice"},
        {"a deflate bomb declaring little",
         [] {
             return declareSize(timeline_test::makeZip({{"Song.chart.json", Bytes(32 * MIB, ' ')}}), "Song.chart.json",
                                MIB);
         },
         {},
         true,
         // Inflated no further than it declares, it cannot match the CRC of the whole.
         "Song.chart.json is damaged (CRC error)"},
        {"a stored MP3 with a wrong CRC",
         [] { return bundletest::damageData(songZip(), "Song.mp3"); },
         {},
         true,
         "Song.mp3 is damaged (CRC error)"},
        {"a stored MP3 holding more than it declares",
         [] {
             const Bytes zip = songZip();
             return declareSize(zip, "Song.mp3", declared(zip, "Song.mp3") - 100);
         },
         {},
         true,
         "Song.mp3 is damaged"},
        {"a deflated chart holding less than it declares",
         [] {
             const Bytes zip = songZip();
             return declareSize(zip, "Song.chart.json", declared(zip, "Song.chart.json") + 1000);
         },
         {},
         true,
         "bytes it declares)"},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& [key, value] : row.settings) engine::Settings::instance().set(key, value);
        engine::LogCapture log;
        auto bundle = ContentBundle::loadFromMemory(row.make(), row.what);
        if (!row.opens) {
            EXPECT_EQ(bundle, nullptr);
            EXPECT_TRUE(log.contains(std::string("cannot open bundle ") + row.what + ": ")) << row.what;
        } else {
            ASSERT_NE(bundle, nullptr);
            EXPECT_FALSE(bundle->verifyAll());
            EXPECT_EQ(bundle->loadChart("Song"), nullptr);
        }
        EXPECT_TRUE(log.contains(row.logged)) << ::testing::PrintToString(log.lines());
        ContentBundle::unloadAllBundles(true);
        engine::Settings::instance().clearOverrides();
    }
}

// The entry the chart needs is read whole: an MP3 with a wrong CRC is not played as good audio.
TEST_F(BundleIntegrity, AnEntryWithAWrongCrcIsNotRead) {
    auto bundle = ContentBundle::loadFromMemory(bundletest::damageData(songZip(), "Song.mp3"), "crc");
    ASSERT_TRUE(bundle);
    engine::LogCapture log;
    EXPECT_EQ(bundle->readAll("Song.mp3"), std::nullopt);
    EXPECT_EQ(log.count("is damaged"), 1);
    EXPECT_TRUE(bundle->readAll("Song.chart.json")) << "the other entries are intact";
}

} // namespace
