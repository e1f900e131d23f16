// The menu's sounds arrive with the second frame, the same frame every run, decoded from the real
// files of the resource root; a source gone by then, or a file that is missing, costs nothing else.
#include "app/DeferredSounds.hpp"

#include <gtest/gtest.h>

#include "engine/HeadlessHarness.hpp"
#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"

namespace {

using app::DeferredSounds;

// One row per case, with both flags false for a clip that should simply arrive.
struct Source {
    const char* name;
    const char* file; // under Sounds/
    bool destroyedFirst = false;
    bool decodes = true;
};

TEST(DeferredSounds, EachClipReachesItsSourceAtTheStartOfTheSecondFrame) {
    const std::vector<Source> sources = {
        {"Click", "click.mp3"},
        {"Loop", "menu-loop.mp3"},
        {"GoneBeforeItsClip", "coin.mp3", true},
        {"Missing", "no-such-sound.mp3", false, false},
    };
    engine_test::HeadlessHarness h;
    auto& service = h.scene.service<DeferredSounds>();
    // Kept in step with `sources`, so index i names the same row in both loops below.
    std::vector<engine::AudioSource*> made;
    for (const Source& s : sources) {
        engine::Object& o = h.scene.createObject(s.name);
        made.push_back(&o.add<engine::AudioSource>());
        service.add(*made.back(), engine::Resources::path(std::string("Sounds/") + s.file));
    }

    h.frame();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(made[i]->clip(), nullptr) << sources[i].name << " before the first frame is out";
        // The clip is read before the destroy, and the second loop skips this row, because the
        // pointer in `made` must not be used once its object is gone.
        if (sources[i].destroyedFirst) h.scene.destroy(made[i]->object());
    }
    // No frame runs between the destroy and this check, so four sources must already count as
    // three pending here.
    EXPECT_EQ(service.pending(), sources.size() - 1) << "the destroyed source's file is dropped";

    // Capturing starts only now, so the missing file's warning has to come from the second frame.
    engine::LogCapture log;
    h.frame();
    EXPECT_EQ(service.pending(), 0u);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].destroyedFirst) continue;
        const auto clip = made[i]->clip();
        if (!sources[i].decodes) {
            EXPECT_EQ(clip, nullptr) << sources[i].name;
            EXPECT_TRUE(log.contains(sources[i].file)) << "one warning names the missing file";
            continue;
        }
        ASSERT_NE(clip, nullptr) << sources[i].name;
        // The same file is decoded directly as the reference, so the comparison covers the whole
        // PCM data and not just that some clip arrived.
        const auto direct =
            engine::AudioClip::loadMp3File(engine::Resources::path(std::string("Sounds/") + sources[i].file));
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(clip->samples(), direct->samples()) << sources[i].name;
        EXPECT_EQ(clip->pcm(), direct->pcm()) << sources[i].name;
    }

    // Added later, a sound waits only for the next frame.
    engine::Object& late = h.scene.createObject("Late");
    auto& lateSource = late.add<engine::AudioSource>();
    // The queue was empty and its first wait is over, so one frame is enough.
    service.add(lateSource, engine::Resources::path("Sounds/click.mp3"));
    h.frame();
    EXPECT_NE(lateSource.clip(), nullptr);
}

} // namespace
