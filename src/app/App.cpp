#include "app/App.hpp"

#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/TitleCard.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Log.hpp"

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
    cli.add_option("--input-script", config.inputScript, "Headless: replay timed touches from a file");

    auto* prefs = cli.add_subcommand("prefs", "Inspect the stored preferences");
    auto* dump = prefs->add_subcommand("dump", "Print every stored key, its type and its value, sorted by key");
    std::string dumpDir;
    dump->add_option("--data-dir", dumpDir, "Data folder holding prefs.sqlite3")->required();
    prefs->require_subcommand(1);

    CLI11_PARSE(cli, argc, argv);

    if (*dump) return dumpPreferences(dumpDir);

    auto engine = engine::Engine::create(config);
    if (!engine) return 1;
    buildTitleCard(engine->scene());
    engine->run();
    return 0;
}

} // namespace app
