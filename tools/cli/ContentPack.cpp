// tamberlit-content pack: a folder into a bundle (libzip). Started by tamberlit-content in its place.
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/Subcommands.hpp"
#include "content/BundlePacker.hpp"
#include "content/OutputFile.hpp"

// The arguments arrive as the front received them, with the word pack still first, so the same
// subcommand is declared again here. A failed pack returns 1 with its reason on standard error;
// the output name goes there too when the bundle takes standard output.
int main(int argc, char** argv) {
    CLI::App app{"Tamberlit content tools", std::string(tools::CONTENT_TOOL)};
    app.require_subcommand(1);
    std::string dir, out;
    auto* pack = app.add_subcommand("pack", std::string(tools::delegatedSubcommand("pack")->description));
    pack->add_option("DIR", dir)->required();
    pack->add_option("OUT", out, "the bundle to write, or - for standard output")->required();
    CLI11_PARSE(app, argc, argv);

    std::string error;
    if (!tools::BundlePacker::packDirectory(dir, out, &error)) {
        std::cerr << "pack failed: " << error << "\n";
        return 1;
    }
    (out == tools::OutputFile::STANDARD_OUTPUT ? std::cerr : std::cout) << out << "\n";
    return 0;
}
