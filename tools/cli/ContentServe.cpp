// tamberlit-content serve: a folder over HTTP on 127.0.0.1 until SIGINT or SIGTERM. Started by
// tamberlit-content in its place, so the signals reach it.
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

#include <CLI/CLI.hpp>

#include "cli/Subcommands.hpp"
#include "content/StaticServer.hpp"

namespace {

int runServe(const std::string& dir, int port) {
    // Block the stop signals in every thread; one thread waits for them and stops the server.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    tools::StaticServer server(dir);
    if (server.bind(port) < 0) {
        std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&set, &sig);
        server.stop();
    });
    std::cout << "serving " << dir << " at " << server.url() << std::endl;
    const bool ok = server.listen();
    // listen() may also end without a signal; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::cout << "stopped" << std::endl;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tamberlit content tools", std::string(tools::CONTENT_TOOL)};
    app.require_subcommand(1);
    std::string dir;
    int port = 8765;
    auto* serve = app.add_subcommand("serve", std::string(tools::delegatedSubcommand("serve")->description));
    serve->add_option("DIR", dir)->required();
    serve->add_option("--port", port, "port (0 picks a free one)");
    CLI11_PARSE(app, argc, argv);
    return runServe(dir, port);
}
