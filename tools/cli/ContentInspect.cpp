// tamberlit-content inspect: summaries of chart files. Started by tamberlit-content in its place.
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/Subcommands.hpp"
#include "content/ChartInspector.hpp"

int main(int argc, char** argv) {
    CLI::App app{"Tamberlit content tools", std::string(tools::CONTENT_TOOL)};
    app.require_subcommand(1);
    // A vector lets CHART take several paths in one call; the single track id then applies to all
    // of them.
    std::vector<std::string> charts;
    std::string track;
    auto* inspect = app.add_subcommand("inspect", std::string(tools::delegatedSubcommand("inspect")->description));
    inspect->add_option("CHART", charts)->required();
    inspect->add_option("--track", track, "track id (default: the first)");
    CLI11_PARSE(app, argc, argv);

    // A chart that fails is reported on stderr and the loop goes on, so the others still get their
    // summary. One failure is enough to make the exit status 1.
    int status = 0;
    for (const auto& chart : charts) {
        std::string error;
        const auto summary = tools::ChartInspector::inspect(chart, track, &error);
        if (!summary) {
            std::cerr << error << "\n";
            status = 1;
            continue;
        }
        std::cout << summary->format() << "\n";
    }
    return status;
}
