#include "app/App.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "app/Autoplay.hpp"
#include "app/GameplayScreen.hpp"
#include "app/MenuScene.hpp"
#include "app/RunReport.hpp"
#include "app/ScenarioDriver.hpp"
#include "app/SongLaunch.hpp"
#include "app/art/CharacterAssets.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/DataFolderLock.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/PreferenceRetry.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "engine/Routine.hpp"
#include "engine/Scene.hpp"
#include "engine/Settings.hpp"
#include "engine/Time.hpp"
#include "menu/LevelSceneController.hpp"
#include "screens/GameController.hpp"

namespace app {

namespace {

// How long a `prefs` command waits for a game or another command that holds the store's write
// lock (ms): no frame to keep moving, and a command that gives up early has done nothing.
constexpr int PREFS_COMMAND_LOCK_WAIT_MS = 10000;
// Exit codes of the `prefs` commands beyond 0 (done) and 1 (no store, or it cannot be opened).
constexpr int EXIT_PREFS_BAD_VALUE = 2; // the value is not of the type given
constexpr int EXIT_PREFS_DAMAGED = 3;   // dump: the store is damaged (and was left as it is)
constexpr int EXIT_PREFS_NOT_SAVED = 4; // set, add: the store would not take the write
// The game's exit code when another game holds its data folder.
constexpr int EXIT_DATA_FOLDER_IN_USE = 6;

// Reads only: a damaged store is reported, never repaired or moved, so what a player sends in
// stays as it was.
int dumpPreferences(const std::string& dir) {
    if (!engine::Files::exists(dir + "/" + engine::PreferenceStore::FILE_NAME)) {
        std::cerr << "no preferences in " << dir << "\n";
        return 1;
    }
    engine::PreferenceStore store;
    const auto opened = store.openReadOnly(dir);
    if (opened == engine::PreferenceStore::OpenResult::FAILED) {
        std::cerr << "cannot read the preferences in " << dir << " (" << store.openError() << ")\n";
        return 1;
    }
    const auto entries = opened == engine::PreferenceStore::OpenResult::OK ? store.readEntries() : std::nullopt;
    if (!entries) {
        std::cerr << "the preferences in " << dir << " are damaged; left them as they are\n";
        return EXIT_PREFS_DAMAGED;
    }
    for (const auto& e : *entries) std::cout << e.key << " " << e.type << " " << e.value << "\n";
    return 0;
}

// Opens the store of `dir` for one command; a write it has not taken by the end is an error.
int withStore(const std::string& dir, const std::function<int(engine::PreferenceStore&)>& command) {
    engine::PreferenceStore store;
    store.setLockWait(PREFS_COMMAND_LOCK_WAIT_MS);
    if (!store.open(dir)) return 1;
    const int status = command(store);
    if (status == 0 && !store.flush()) {
        std::cerr << "the preferences in " << dir << " would not take the write\n";
        return EXIT_PREFS_NOT_SAVED;
    }
    return status;
}

int setPreference(const std::string& dir, const std::string& key, const std::string& type, const std::string& value) {
    return withStore(dir, [&](engine::PreferenceStore& store) {
        try {
            if (type == "int")
                store.setInt(key, std::stoi(value));
            else if (type == "float")
                store.setFloat(key, std::stof(value));
            else
                store.setString(key, value);
        } catch (const std::exception&) {
            std::cerr << "not a " << type << ": " << value << "\n";
            return EXIT_PREFS_BAD_VALUE;
        }
        return 0;
    });
}

// One atomic increment: any number of these at once, from any processes, all count.
int addPreference(const std::string& dir, const std::string& key, int delta, int start) {
    return withStore(dir, [&](engine::PreferenceStore& store) {
        std::cout << store.add(key, delta, start) << "\n";
        return 0;
    });
}

struct SongRequest {
    int level = 0; // 0: no song asked for
    std::string mode = "normal";
    bool autoplay = false;
    std::string report;
};

// Plays one catalogue song from the command line, launched through the menu as a tap on the list
// would: the bot (with --autoplay) also taps the song's detail panel to start the run.
int playSong(engine::Engine& engine, const MenuScene& menuScene, const SongRequest& launch, bool scripted) {
    engine::Scene& scene = engine.scene();
    LevelSceneController& menu = *menuScene.controller;
    engine.frame(0.0f); // the menu starts: catalogue, totals, ads
    std::shared_ptr<SongDataModel> row = menu.getLevelData(launch.level - 1);
    if (!row) {
        std::cerr << "no song " << launch.level << " in the catalogue (1.." << menu.totalLevels << ")\n";
        return 2;
    }
    const bool headless = engine.backend().isHeadless();
    // The bot is made before the play screen, so the touches it feeds reach the screen's
    // controls and the touch step in the same frame.
    Autoplay* bot = launch.autoplay ? &scene.createObject("Autoplay").add<Autoplay>() : nullptr;
    RunReport* report = nullptr;
    double endedAt = -1.0;
    std::string loadError;
    menu.onPlayScreenCreated = [&](engine::Object& screen) {
        auto* gc = screen.get<GameController>();
        if (!gc) return;
        gc->onRunEnded = [&](GameController::RunEnd) {
            if (endedAt < 0) endedAt = scene.time().time;
        };
        gc->onLoadFailed = [&](const std::string& message) { loadError = message; };
        // A headless run with nobody to tap the detail panel (no bot, no input script, no
        // scenario) starts by itself, as the command line always did.
        if (headless && !bot && !scripted && engine.config().inputScript.empty()) gc->startAtOnce = true;
        if (bot) bot->menu = &menu;
        if (!launch.report.empty() && !report) {
            report = &scene.createObject("RunReport").add<RunReport>();
            report->controller = gc->inGameController;
            report->screen = gc;
            report->menu = &menu;
            report->level = launch.level;
            report->title = menu.selectedSong ? menu.selectedSong->name : "";
            report->mode = launch.mode;
        }
    };
    menu.selectedSong = row;
    switch (SongLaunch::parseMode(launch.mode).value_or(GameMode::NORMAL)) {
    case GameMode::NORMAL:
        menu.modeNormal(row);
        break;
    case GameMode::HARD:
        menu.modeHard();
        break;
    case GameMode::EXPERT:
        menu.modeExpert();
        break;
    }

    // No song plays longer than this; a headless run still going then is stuck, and says so
    // instead of hanging a test or a script. It counts from the play screen's making: a song that
    // comes from the content server first waits for its transfer, which runs in real time while
    // headless game time flies, so that wait has a limit of its own in real seconds.
    constexpr double HEADLESS_GIVE_UP_SECONDS = 600.0;
    constexpr auto HEADLESS_DOWNLOAD_LIMIT = std::chrono::minutes(2);
    const auto launchedAt = std::chrono::steady_clock::now();
    double screenAt = -1.0;
    bool gaveUp = false;
    const std::int64_t frames = engine.run([&] {
        if (headless && !loadError.empty()) return true;
        if (screenAt < 0 && menu.gameplayObj) screenAt = scene.time().time;
        const bool waitedTooLong = screenAt < 0
                                       ? std::chrono::steady_clock::now() - launchedAt > HEADLESS_DOWNLOAD_LIMIT
                                       : scene.time().time - screenAt > HEADLESS_GIVE_UP_SECONDS;
        if (headless && endedAt < 0 && waitedTooLong) {
            gaveUp = true;
            return true;
        }
        // Headless runs end by themselves one second after the results open; a window stays open.
        // A scenario goes on after the results and ends the game itself.
        return headless && !scripted && endedAt >= 0 && scene.time().time >= endedAt + 1.0;
    });
    if (report) std::cout << report->json(frames, scene.time().time) << std::endl;
    if (!loadError.empty() && headless) {
        std::cerr << loadError << "\n";
        return 5;
    }
    if (gaveUp) {
        engine::Log::error(screenAt < 0
                               ? std::string("the song did not arrive within two minutes")
                               : "the run did not end within " +
                                     std::to_string(static_cast<int>(HEADLESS_GIVE_UP_SECONDS)) + " s of game time");
        return 3;
    }
    return 0;
}

// From the second frame on: the workers slowed the title card's first frame by a few
// milliseconds when they ran beside it, and nothing in it shows a dancer.
engine::Routine readDancersOnceTheFirstFrameIsOut(const engine::Time& time, art::CharacterPrefetch& dancers) {
    while (time.frameCount < 2) co_await engine::nextFrame(); // the first frame is 1
    dancers.start();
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
                   "Headless: replay timed touches from a file, lines \"SECONDS down|move|up|cancel FINGER X Y\", "
                   "\"SECONDS key NAME down|up\" or \"SECONDS wheel DX DY X Y\" (docs/input-scripts.md)");
    std::string scenario;
    cli.add_option("--script", scenario, ScenarioScript::HELP);

    SongRequest launch;
    cli.add_option("--song", launch.level, "Play this catalogue song (its level, 1..18)")->check(CLI::Range(1, 1000));
    cli.add_option("--mode", launch.mode, "Difficulty of the song")->check(CLI::IsMember({"normal", "hard", "expert"}));
    cli.add_flag("--autoplay", launch.autoplay, "A bot steers the crosshair");
    cli.add_option("--report", launch.report, "Print the --song run's result at the end (docs/run-report.md)")
        ->check(CLI::IsMember({"json"}))
        ->needs("--song");

    auto* prefs = cli.add_subcommand("prefs", "Inspect the stored preferences");
    auto* dump = prefs->add_subcommand("dump", "Print every stored key, its type and its value, sorted by key");
    std::string dumpDir;
    dump->add_option("--data-dir", dumpDir, "Data folder holding prefs.sqlite3")->required();
    auto* set = prefs->add_subcommand("set", "Store one value (for tests and for reproducing a player's state)");
    std::string setDir, setKey, setType, setValue;
    set->add_option("--data-dir", setDir, "Data folder holding prefs.sqlite3")->required();
    set->add_option("key", setKey, "The key, e.g. PREF_TOTAL_MUSIC_NOTE")->required();
    set->add_option("type", setType, "int, float or string")
        ->required()
        ->check(CLI::IsMember({"int", "float", "string"}));
    set->add_option("value", setValue, "The value")->required();
    auto* add = prefs->add_subcommand("add", "Add to an int in one atomic step and print the new value");
    std::string addDir, addKey;
    int addDelta = 0;
    int addStart = 0;
    add->add_option("--data-dir", addDir, "Data folder holding prefs.sqlite3")->required();
    add->add_option("key", addKey, "The key, e.g. PREF_TOTAL_MUSIC_NOTE")->required();
    add->add_option("delta", addDelta, "The amount to add (negative to take away)")->required();
    add->add_option("--start", addStart, "Where a key without an int value starts (default 0)");
    prefs->require_subcommand(1);

    bool remoteSongs = false;
    cli.add_flag("--remote-songs", remoteSongs,
                 "Treat every song as not built in: fetch it from the content server (setting remoteSongs)");

    CLI11_PARSE(cli, argc, argv);

    if (*dump) return dumpPreferences(dumpDir);
    if (*set) return setPreference(setDir, setKey, setType, setValue);
    if (*add) return addPreference(addDir, addKey, addDelta, addStart);

    if (!config.resourcesDir.empty()) engine::Resources::setRoot(config.resourcesDir);
    // After the resource root is known: the settings file is read on first use, from that root.
    if (remoteSongs) engine::Settings::instance().set(SongCatalogue::REMOTE_SONGS_SETTING, "1");
    auto engine = engine::Engine::create(config); // before any other thread starts (it sets the environment)
    if (!engine) return 1;
    // A song played from the command line needs its dancers at once: they are read while its
    // screen is built. The menu first shows them in the song list, after the title card.
    art::CharacterPrefetch dancers(launch.level > 0);
    // Taken before anything reads or writes the store, and kept past the store's last write at exit.
    const engine::DataFolderLock& dataFolder =
        engine::DataFolderLock::holdForProcess(engine::Files::persistentDataPath());
    if (!dataFolder.held()) {
        engine::Log::error(dataFolder.refusal());
        return EXIT_DATA_FOLDER_IN_USE;
    }
    engine->scene().service<engine::PreferenceRetry>();                       // writes a busy store refused go in later
    const ScenarioDriver* script = ScenarioDriver::attach(*engine, scenario); // first, so its input is seen at once
    // A headless song run with nobody to steer it back to the list plays its song and quits: it
    // fetches no trailers (loading the web library beside the song slowed it by a tenth).
    const bool listNeverShows = config.headless && launch.level > 0 && scenario.empty() && config.inputScript.empty();
    const MenuScene menu = buildMenuScene(engine->scene(), !listNeverShows);
    if (launch.level > 0) return ScenarioDriver::exitCode(script, playSong(*engine, menu, launch, script != nullptr));
    engine->scene().scheduler().start(nullptr, readDancersOnceTheFirstFrameIsOut(engine->scene().time(), dancers),
                                      "dancers");
    engine->run();
    return ScenarioDriver::exitCode(script, 0);
}

} // namespace app
