#include "app/App.hpp"

#include <cstdio>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "app/GameplayScreen.hpp"
#include "app/RunReport.hpp"
#include "app/ScenarioDriver.hpp"
#include "app/SongLaunch.hpp"
#include "app/TitleCard.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "screens/GameController.hpp"

namespace app {

namespace {

int dumpPreferences(const std::string& dir) {
    if (!engine::Files::exists(dir + "/" + engine::PreferenceStore::FILE_NAME)) {
        std::cerr << "no preferences in " << dir << "\n";
        return 1;
    }
    engine::PreferenceStore store;
    if (!store.open(dir)) return 1;
    for (const auto& e : store.entries()) std::cout << e.key << " " << e.type << " " << e.value << "\n";
    return 0;
}

struct SongRequest {
    int level = 0; // 0: no song asked for
    std::string mode = "normal";
    bool autoplay = false;
    std::string report;
};

// Plays one catalogue song from the command line, without the menu.
int playSong(engine::Engine& engine, const SongRequest& launch) {
    GameManagers gameManagers;
    SongCatalogue catalogue;
    catalogue.build(gameManagers);
    std::shared_ptr<SongDataModel> row = catalogue.getLevelData(launch.level - 1);
    if (!row) {
        std::cerr << "no song " << launch.level << " in the catalogue (1.." << catalogue.totalLevels << ")\n";
        return 2;
    }
    engine::Scene& scene = engine.scene();
    const SongLaunch run =
        SongLaunch::start(scene, row, SongLaunch::parseMode(launch.mode).value_or(GameMode::NORMAL), launch.autoplay);
    const GameplayScreen& screen = run.screen;
    RunReport* report = nullptr;
    if (!launch.report.empty()) {
        report = &scene.createObject("RunReport").add<RunReport>();
        report->controller = screen.controller;
        report->level = row->level;
        report->title = row->name;
        report->mode = launch.mode;
    }

    const bool headless = engine.backend().isHeadless();
    // No song plays longer than this; a headless run still going then is stuck, and says so
    // instead of hanging a test or a script.
    constexpr double HEADLESS_GIVE_UP_SECONDS = 600.0;
    bool gaveUp = false;
    double endedAt = -1.0;
    screen.gameController->onRunEnded = [&](GameController::RunEnd) {
        if (endedAt < 0) endedAt = scene.time().time;
    };
    const std::int64_t frames = engine.run([&] {
        if (headless && endedAt < 0 && scene.time().time > HEADLESS_GIVE_UP_SECONDS) {
            gaveUp = true;
            return true;
        }
        // Headless runs end by themselves one second after the run's end is shown; a window stays open.
        return headless && endedAt >= 0 && scene.time().time >= endedAt + 1.0;
    });
    if (report) std::cout << report->json(frames, scene.time().time) << std::endl;
    if (gaveUp) {
        engine::Log::error("the run did not end within " + std::to_string(static_cast<int>(HEADLESS_GIVE_UP_SECONDS)) +
                           " s of game time");
        return 3;
    }
    return 0;
}

} // namespace

int runApp(int argc, char** argv) {
    CLI::App cli{"Tamberlit: a rhythm game"};
    cli.set_version_flag("--version", std::string("tamberlit ") + TAMBERLIT_VERSION + " (version code " +
                                          std::to_string(TAMBERLIT_VERSION_CODE) + ")");
    engine::EngineConfig config;
    cli.add_flag("--headless", config.headless, "Run without a window, on a virtual clock");
    cli.add_option("--frames", config.frames, "Stop after N frames");
    cli.add_option("--fps", config.fps, "Frames per second (headless: the fixed step)")->check(CLI::Range(1, 1000));
    cli.add_option("--seed", config.seed, "Seed of the random numbers");
    cli.add_option("--data-dir", config.dataDir, "Folder for saved progress and downloads");
    cli.add_option("--resources", config.resourcesDir, "Folder of the built-in songs");
    cli.add_option("--screenshot", config.screenshot, "Save the last frame as PNG (window only)");
    cli.add_option("--input-script", config.inputScript,
                   "Headless: replay timed touches from a file, lines \"SECONDS down|move|up|cancel FINGER X Y\" "
                   "or \"SECONDS key NAME down|up\" (docs/input-scripts.md)");
    std::string scenario;
    cli.add_option("--script", scenario, ScenarioScript::HELP);

    SongRequest launch;
    cli.add_option("--song", launch.level, "Play this catalogue song (its level, 1..18)")->check(CLI::Range(1, 1000));
    cli.add_option("--mode", launch.mode, "Difficulty of the song")
        ->check(CLI::IsMember({"normal", "hard", "expert"}));
    cli.add_flag("--autoplay", launch.autoplay, "A bot steers the crosshair");
    cli.add_option("--report", launch.report, "Print the --song run's result at the end (docs/run-report.md)")
        ->check(CLI::IsMember({"json"}))
        ->needs("--song");

    auto* prefs = cli.add_subcommand("prefs", "Inspect the stored preferences");
    auto* dump = prefs->add_subcommand("dump", "Print every stored key, its type and its value, sorted by key");
    std::string dumpDir;
    dump->add_option("--data-dir", dumpDir, "Data folder holding prefs.sqlite3")->required();
    prefs->require_subcommand(1);

    CLI11_PARSE(cli, argc, argv);

    if (*dump) return dumpPreferences(dumpDir);

    if (!config.resourcesDir.empty()) engine::Resources::setRoot(config.resourcesDir);
    engine::AudioSystem::setDefaultDeviceKind(config.headless ? engine::AudioSystem::DeviceKind::Virtual
                                                              : engine::AudioSystem::DeviceKind::OpenAL);
    auto engine = engine::Engine::create(config);
    if (!engine) return 1;
    const ScenarioDriver* script = ScenarioDriver::attach(*engine, scenario); // first, so its input is seen at once
    if (launch.level > 0) return ScenarioDriver::exitCode(script, playSong(*engine, launch));
    // Back on the title card ends the game the way closing the window does.
    buildTitleCard(engine->scene(), [&engine] { engine->requestQuit(); });
    engine->run();
    return ScenarioDriver::exitCode(script, 0);
}

} // namespace app
