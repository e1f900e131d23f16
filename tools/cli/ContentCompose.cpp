// tamberlit-content compose and sounds: the songs, charts, sounds and content-server tree, made
// with FluidSynth and LAME. Started by tamberlit-content in its place.
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/Subcommands.hpp"
#include "compose/ContentBuilder.hpp"
#include "sounds/SoundBuilder.hpp"

namespace {

// Serves both subcommands and returns the exit status for main.
int runSounds(const std::string& resourcesDir) {
    tools::SoundBuilder::Options o;
    o.resourcesDir = resourcesDir;
    // std::endl flushes each line, so progress appears at once even when the output goes to a
    // pipe.
    o.progress = [](const std::string& line) { std::cout << line << std::endl; };
    std::string error;
    if (!tools::SoundBuilder::run(o, &error)) {
        std::cerr << "sounds failed: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tamberlit content tools", std::string(tools::CONTENT_TOOL)};
    app.require_subcommand(1);

    // The options below bind to these fields by reference, so parsing fills them directly and an
    // omitted option keeps the default from the struct.
    tools::ContentBuilder::Options o;
    bool noSounds = false;
    auto* compose = app.add_subcommand("compose", std::string(tools::delegatedSubcommand("compose")->description));
    compose->add_option("OUTDIR", o.resourcesDir, "resources folder to write")->required();
    compose->add_option("--content", o.contentDir, "also write the content-server tree here");
    compose->add_option("--jobs", o.jobs, "worker threads (default: all cores)");
    compose->add_option("--pass", o.passPhrase, "bundle pass phrase (default: setting)");
    compose->add_option("--salt", o.saltHex, "bundle salt, 26 hex digits (default: setting)");
    compose->add_flag("--no-sounds", noSounds, "songs only (the build makes the sounds in a step of its own)");

    std::string soundsOut;
    auto* sounds = app.add_subcommand("sounds", std::string(tools::delegatedSubcommand("sounds")->description));
    sounds->add_option("OUTDIR", soundsOut, "resources folder to write")->required();

    // Returns from main on a bad command line or --help. Past this point exactly one subcommand
    // was given and its OUTDIR is set.
    CLI11_PARSE(app, argc, argv);

    // A subcommand converts to true when it was on the command line; if it was not sounds, it must
    // be compose.
    if (*sounds) return runSounds(soundsOut);
    o.progress = [](const std::string& line) { std::cout << line << std::endl; };
    std::string error;
    if (!tools::ContentBuilder::run(o, &error)) {
        std::cerr << "compose failed: " << error << "\n";
        return 1;
    }
    // Reached only when the songs succeeded. The sounds go to the same folder, and their failure
    // becomes the exit status.
    return noSounds ? 0 : runSounds(o.resourcesDir);
}
