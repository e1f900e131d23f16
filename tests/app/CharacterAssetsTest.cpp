// Dancers read ahead on worker threads are the same skeletons a plain read gives, each read once
// per process; a dancer with no file is looked for again on every call, with one log line each.
#include "app/art/CharacterAssets.hpp"

#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "engine/anim/SkeletonData.hpp"

namespace {

std::vector<std::string> boneNames(const engine::SkeletonData& d) {
    std::vector<std::string> names;
    for (const auto& b : d.bones) names.push_back(b.name);
    return names;
}

TEST(CharacterAssets, ReadAheadDancersMatchAPlainReadAndAreSharedAfterwards) {
    const art::CharacterPrefetch ahead;
    const art::CharacterPrefetch again; // starts nothing more
    for (int i = 0; i <= static_cast<int>(Character_Type::Quaddrel); ++i) {
        const std::string name = art::characterName(static_cast<Character_Type>(i));
        const auto ahead = art::loadCharacter(name);
        ASSERT_NE(ahead, nullptr) << name;
        const auto plain = engine::SkeletonData::load(art::characterFile(name));
        ASSERT_NE(plain, nullptr) << name;
        EXPECT_EQ(ahead->name, plain->name);
        EXPECT_EQ(boneNames(*ahead), boneNames(*plain)) << name;
        EXPECT_EQ(ahead->slots.size(), plain->slots.size()) << name;
        EXPECT_EQ(ahead->animations.size(), plain->animations.size()) << name;
        EXPECT_EQ(art::loadCharacter(name), ahead) << name << " is read once";
    }
}

TEST(CharacterAssets, AMissingDancerIsLookedForOnEveryCall) {
    for (int call = 0; call < 2; ++call) {
        engine::LogCapture log;
        EXPECT_EQ(art::loadCharacter("NoSuchDancer"), nullptr);
        EXPECT_EQ(log.count("NoSuchDancer"), 1) << "call " << call;
    }
}

} // namespace
