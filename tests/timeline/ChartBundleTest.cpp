// A downloaded song: an enciphered zip bundle in the data folder, deciphered in memory and loaded
// through Setup, and the ways such a file can be unusable.
#include <gtest/gtest.h>

#include <cstring>

#include "TimelineFixture.hpp"
#include "content/Encryption.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"

using namespace timeline_test;

namespace {

// The charts and the audio share this rate, so an event's sample number is also a sample number in
// the clip.
constexpr int RATE = 44100;

class ChartBundle : public TimelineFixture {
protected:
    // All names derive from the asset: LumaInst gives the entries LumaInst.chart.json and
    // LumaInst.mp3 and the track LumaInstTrack. The chart names its MP3 by the entry name, so the
    // two must stay in step.
    engine::Bytes bundleZip(const std::string& asset, int events) {
        const std::string text = chartJson(RATE, asset + ".mp3", asset + "Track", evenlySpaced(events, RATE / 4));
        return makeZip(
            {{asset + ".chart.json", engine::Bytes(text.begin(), text.end())}, {asset + ".mp3", toneMp3(2.0f, RATE)}});
    }
    // The name is relative to the fixture's root and may include a folder, as in "Music/Luma.mp3".
    // A failed write is reported but does not stop the test.
    std::string writeFile(const std::string& name, const engine::Bytes& bytes) {
        const std::string path = (root / name).string();
        EXPECT_TRUE(engine::Files::writeAllAtomic(path, bytes));
        return path;
    }
    // Takes the pass phrase from the settings, so the file matches what the game is configured
    // with instead of a phrase fixed here.
    std::string writeEnciphered(const std::string& name, engine::Bytes plain) {
        auto sealed = Encryption::Encrypt(std::move(plain), engine::Settings::instance().getString("bundlePassPhrase"));
        EXPECT_TRUE(sealed.ok()) << sealed.error;
        return writeFile(name, sealed.bytes);
    }
    // Describes a song that is read from a file. songAssetName selects the chart inside the bundle
    // and eventID repeats the track id that bundleZip writes, so a bundle made for another asset
    // does not fit.
    SongDataModel downloaded(const std::string& asset, const std::string& path) {
        SongDataModel info = song(asset, 0, 0, 1.0f, /*isLocal=*/false);
        info.localPath = path;
        info.songAssetName = asset;
        info.eventID = asset + "Track";
        return info;
    }
};

} // namespace

TEST_F(ChartBundle, EncipheredBundleLoadsThroughSetup) {
    const std::string path = writeEnciphered("LumaTrack", bundleZip("LumaInst", 6));
    SongDataModel info = downloaded("LumaInst", path);
    info.pitch = 1.2f;
    ASSERT_TRUE(load(info));
    ASSERT_NE(mgc->playingChart, nullptr);
    EXPECT_EQ(mgc->eventsCount, 6);
    EXPECT_EQ(mgc->savedPitch, 1.2f);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->clip(), mgc->playingChart->audioClip());
    // The tone lasts two seconds, which is 88200 samples at 44100 Hz.
    EXPECT_EQ(source->clip()->samples(), 2 * RATE);
    EXPECT_EQ(engine::ContentBundle::openBundleCount(), 1u);

    mgc->setLeadInTime(0, 0);
    mgc->CheckSpawnNext();
    EXPECT_EQ(target.placed.size(), 6u);

    // The next song releases the bundle and the audio read from it.
    auto oldClip = source->clip();
    writeSong("Next", 1.0f, evenlySpaced(2, 1000));
    mgc->Reset();
    ASSERT_TRUE(load(song("Next")));
    EXPECT_EQ(engine::ContentBundle::openBundleCount(), 0u);
    // The pointer held here keeps the clip object alive, so it can still be asked; its audio must
    // be gone all the same.
    EXPECT_FALSE(oldClip->loaded());
    EXPECT_EQ(mgc->eventsCount, 2);
}

TEST_F(ChartBundle, UnusableBundleInstallsNoChartAndNeverCallsBack) {
    struct Row {
        const char* what;
        // Runs inside the loop, so each row writes its file only when its turn comes.
        std::function<std::string()> makeFile;
        const char* logged;
    };
    // The first four rows fail while the bundle is being opened; the junk deciphers to 3000 equal
    // bytes, which are no zip. The last one opens properly but holds OtherInst, so it gets as far
    // as the chart lookup and logs another reason.
    const std::vector<Row> rows = {
        {"missing file", [this] { return (root / "absent").string(); }, "bundle failed to load"},
        {"not enciphered", [this] { return writeFile("plain", bundleZip("LumaInst", 3)); }, "bundle failed to load"},
        {"empty file", [this] { return writeFile("empty", {}); }, "bundle failed to load"},
        {"enciphered junk", [this] { return writeEnciphered("junk", engine::Bytes(3000, 7)); },
         "bundle failed to load"},
        {"no such asset", [this] { return writeEnciphered("other", bundleZip("OtherInst", 3)); },
         "has no chart LumaInst.chart.json"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        engine::LogCapture log;
        const std::string path = r.makeFile();
        EXPECT_FALSE(load(downloaded("LumaInst", path), 90));
        EXPECT_EQ(mgc->playingChart, nullptr);
        EXPECT_EQ(mgc->eventsCount, 0);
        EXPECT_TRUE(log.contains(r.logged)) << r.what;
        // A bundle that did open, as in the last row, must not stay open for whatever runs next.
        engine::ContentBundle::unloadAllBundles(true);
    }
}

namespace {

// Where the info frame of an MP3 keeps its frame count (big-endian, after the tag and its flags).
std::size_t frameCountAt(const engine::Bytes& mp3) {
    // The tag takes four bytes and its flags four more, so the count fills i + 8 to i + 11; the
    // bound i + 12 < size keeps all of it inside the buffer. A tag at 36, for example, gives 44.
    for (std::size_t i = 0; i + 12 < mp3.size() && i < 200; ++i)
        if (std::memcmp(&mp3[i], "Info", 4) == 0 || std::memcmp(&mp3[i], "Xing", 4) == 0) return i + 8;
    // Zero can stand for "not found" because a found count is at least at offset 8.
    return 0;
}

} // namespace

// Built in or bundled alike: a damaged header count plays the song at the length its frames hold,
// and audio that ends before the song could be played is refused with its reason.
TEST_F(ChartBundle, DamagedOrTooShortAudioPlaysOrFailsWithItsReasonBuiltInAndBundledAlike) {
    engine::Bytes damaged = toneMp3(2.0f, RATE);
    const std::size_t count = frameCountAt(damaged);
    // Without this stop, a missing tag would make the next step overwrite the first byte of the
    // file instead of the count.
    ASSERT_GT(count, 0u);
    // Being big-endian, the first byte weighs 16777216, so 0xf2 alone adds 242 * 16777216 =
    // 4060086272 frames.
    damaged[count] = 0xf2; // claims some four billion frames
    struct Row {
        const char* what;
        engine::Bytes mp3;
        int events;
        const char* logged; // nullptr: it loads
    };
    const std::vector<Row> rows = {
        {"header count far too high", damaged, 6, nullptr},
        {"10 ms with notes after its end", toneMp3(0.01f, RATE), 6, "after the end of its audio"},
        {"10 ms without notes", toneMp3(0.01f, RATE), 0, "too short to be played"},
    };
    for (const bool bundled : {false, true})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (bundled ? ", bundled" : ", built in"));
            const std::string asset = bundled ? "LumaInst" : "Luma";
            const std::string chart =
                chartJson(RATE, asset + ".mp3", asset + "Track", evenlySpaced(r.events, RATE / 4));
            SongDataModel info = song(asset);
            if (bundled) {
                const std::string path =
                    writeEnciphered("Luma", makeZip({{asset + ".chart.json", engine::Bytes(chart.begin(), chart.end())},
                                                     {asset + ".mp3", r.mp3}}));
                info = downloaded(asset, path);
            } else {
                // A built-in song is a pair of files under Music that share the asset's name, with
                // the same contents the bundle would hold.
                writeFile("Music/" + asset + ".mp3", r.mp3);
                writeFile("Music/" + asset + ".chart.json", engine::Bytes(chart.begin(), chart.end()));
            }
            engine::LogCapture log;
            std::string failure;
            // Set again in each round because it writes to that round's own string.
            mgc->onLoadFailed = [&failure](const std::string& message) { failure = message; };
            // The first row of each half leaves a song loaded, so every round begins with a reset.
            mgc->Reset();
            const bool loaded = load(info, 90);
            EXPECT_EQ(loaded, r.logged == nullptr);
            if (r.logged) {
                EXPECT_EQ(log.count(r.logged), 1);
                EXPECT_EQ(failure, "The song " + asset + " could not be loaded.");
                EXPECT_EQ(mgc->playingChart, nullptr);
            } else {
                ASSERT_NE(source->clip(), nullptr);
                // With the header count damaged, the length can only be near 88200. An MP3 frame
                // here holds 1152 samples, so three frames, 3456 samples, are allowed for encoder
                // delay and padding.
                EXPECT_NEAR(static_cast<double>(source->clip()->samples()), 2.0 * RATE, 3 * 1152);
                EXPECT_EQ(mgc->eventsCount, r.events);
            }
            engine::ContentBundle::unloadAllBundles(true);
        }
}
