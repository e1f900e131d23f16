// The line a cold start is timed to: logged once, when the first frame's work is done, however the
// frames are run (the menu's run() or a song's first frame run on its own before it).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"

using namespace engine;

namespace {

// Logs a line in each of its updates, so the first-frame line can be placed after the frame's work.
class Talker : public Component {
public:
    void update() override { Log::info("update " + std::to_string(++updates)); }
    int updates = 0;
};

struct FirstFrameCase {
    const char* name;
    int framesBeforeRun; // run one by one with frame(), as a song launched from the command line is
    int runFrames;       // the configured frame count of run()
    int lines;           // first-frame lines logged
};

class FirstFrameLine : public ::testing::TestWithParam<FirstFrameCase> {};

} // namespace

TEST_P(FirstFrameLine, IsLoggedOnceAfterTheFirstFramesWork) {
    const FirstFrameCase& c = GetParam();
    EngineConfig config;
    config.headless = true;
    config.frames = c.runFrames;
    auto backend = std::make_unique<HeadlessBackend>();
    ASSERT_TRUE(backend->init(config));
    Engine engine(config, std::move(backend));
    engine.scene().createObject("talker").add<Talker>();
    LogCapture log;
    for (int i = 0; i < c.framesBeforeRun; ++i) engine.frame(1.0f / 60.0f);
    engine.run();
    EXPECT_EQ(log.count(Engine::FIRST_FRAME_LINE), c.lines);
    if (c.lines == 0) return;
    const std::vector<std::string> lines = log.lines();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(Engine::FIRST_FRAME_LINE) != std::string::npos;
    });
    ASSERT_NE(first, lines.end());
    // After the first frame's update, before the second's.
    const auto index = first - lines.begin();
    ASSERT_GE(index, 1);
    EXPECT_NE(lines[static_cast<std::size_t>(index - 1)].find("update 1"), std::string::npos);
    if (static_cast<std::size_t>(index + 1) < lines.size()) {
        EXPECT_NE(lines[static_cast<std::size_t>(index + 1)].find("update 2"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstFrameLine,
                         ::testing::Values(FirstFrameCase{"NoFrame", 0, 0, 0}, FirstFrameCase{"OneFrame", 0, 1, 1},
                                           FirstFrameCase{"ThreeFrames", 0, 3, 1},
                                           FirstFrameCase{"AFrameBeforeTheRun", 1, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
