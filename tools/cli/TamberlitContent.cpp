// tamberlit-content: composes the built-in songs, the game's sounds and the content-server tree,
// packs, enciphers and deciphers bundles, serves a content tree on loopback and summarises charts.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

#include <CLI/CLI.hpp>

#include "compose/ContentBuilder.hpp"
#include "content/BundlePacker.hpp"
#include "content/ChartInspector.hpp"
#include "content/Encryption.hpp"
#include "content/StaticServer.hpp"
#include "engine/Files.hpp"
#include "engine/Settings.hpp"
#include "sounds/SoundBuilder.hpp"

namespace {

struct CipherArgs {
    std::string in;
    std::string out;
    std::string pass;
    std::string salt;
};

// Pass phrase and salt from the options or the settings; the values themselves are never printed.
bool resolveSecrets(const CipherArgs& a, std::string& pass, engine::Bytes& salt) {
    const auto& settings = engine::Settings::instance();
    pass = a.pass.empty() ? settings.getString("bundlePassPhrase") : a.pass;
    const auto parsed = Encryption::SaltFromHex(a.salt.empty() ? settings.getString("bundleSaltHex") : a.salt);
    if (pass.empty()) {
        std::cerr << "no pass phrase: give --pass or set bundlePassPhrase\n";
        return false;
    }
    if (!parsed) {
        std::cerr << "the salt must be 26 hex digits (--salt or setting bundleSaltHex)\n";
        return false;
    }
    salt = *parsed;
    return true;
}

int runCipher(const CipherArgs& a, bool encipher) {
    std::string pass;
    engine::Bytes salt;
    if (!resolveSecrets(a, pass, salt)) return 2;
    Encryption::Result result;
    if (encipher) {
        auto bytes = engine::Files::readAll(a.in);
        if (!bytes) {
            std::cerr << "cannot read " << a.in << "\n";
            return 1;
        }
        result = Encryption::Encrypt(std::move(*bytes), pass, salt);
    } else {
        result = Encryption::Decrypt(a.in, pass, salt);
    }
    if (!result) {
        std::cerr << (encipher ? "encipher" : "decipher") << " failed: " << result.error << "\n";
        return 1;
    }
    if (!engine::Files::writeAllAtomic(a.out, result.bytes)) {
        std::cerr << "cannot write " << a.out << "\n";
        return 1;
    }
    std::cout << a.out << ": " << result.bytes.size() << " bytes\n";
    return 0;
}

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

int runSounds(const std::string& resourcesDir) {
    tools::SoundBuilder::Options o;
    o.resourcesDir = resourcesDir;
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
    CLI::App app{"Tamberlit content tools"};
    app.require_subcommand(1);

    std::string composeOut, composeContent;
    int jobs = 0;
    bool noSounds = false;
    CipherArgs composeSecrets;
    auto* compose =
        app.add_subcommand("compose", "compose, render and chart every catalogue song, and make the game's sounds");
    compose->add_option("OUTDIR", composeOut, "resources folder to write")->required();
    compose->add_option("--content", composeContent, "also write the content-server tree here");
    compose->add_option("--jobs", jobs, "worker threads (default: all cores)");
    compose->add_option("--pass", composeSecrets.pass, "bundle pass phrase (default: setting)");
    compose->add_option("--salt", composeSecrets.salt, "bundle salt, 26 hex digits (default: setting)");
    compose->add_flag("--no-sounds", noSounds, "songs only (the build makes the sounds in a step of its own)");

    std::string soundsOut;
    auto* sounds = app.add_subcommand("sounds", "make the game's sounds into OUTDIR/Sounds");
    sounds->add_option("OUTDIR", soundsOut, "resources folder to write")->required();

    std::string packDir, packOut;
    auto* pack = app.add_subcommand("pack", "zip a folder into a bundle (MP3s stored)");
    pack->add_option("DIR", packDir)->required();
    pack->add_option("OUT", packOut)->required();

    CipherArgs enc, dec;
    auto* encipher = app.add_subcommand("encipher", "encipher a bundle");
    encipher->add_option("IN", enc.in)->required();
    encipher->add_option("OUT", enc.out)->required();
    encipher->add_option("--pass", enc.pass, "pass phrase (default: setting bundlePassPhrase)");
    encipher->add_option("--salt", enc.salt, "salt, 26 hex digits (default: setting bundleSaltHex)");
    auto* decipher = app.add_subcommand("decipher", "decipher a bundle");
    decipher->add_option("IN", dec.in)->required();
    decipher->add_option("OUT", dec.out)->required();
    decipher->add_option("--pass", dec.pass, "pass phrase (default: setting bundlePassPhrase)");
    decipher->add_option("--salt", dec.salt, "salt, 26 hex digits (default: setting bundleSaltHex)");

    std::string serveDir;
    int port = 8765;
    auto* serve = app.add_subcommand("serve", "serve a folder over HTTP on 127.0.0.1");
    serve->add_option("DIR", serveDir)->required();
    serve->add_option("--port", port, "port (0 picks a free one)");

    std::vector<std::string> charts;
    std::string track;
    auto* inspect = app.add_subcommand("inspect", "summarise chart files");
    inspect->add_option("CHART", charts)->required();
    inspect->add_option("--track", track, "track id (default: the first)");

    CLI11_PARSE(app, argc, argv);

    if (*compose) {
        tools::ContentBuilder::Options o;
        o.resourcesDir = composeOut;
        o.contentDir = composeContent;
        o.jobs = jobs;
        o.passPhrase = composeSecrets.pass;
        o.saltHex = composeSecrets.salt;
        o.progress = [](const std::string& line) { std::cout << line << std::endl; };
        std::string error;
        if (!tools::ContentBuilder::run(o, &error)) {
            std::cerr << "compose failed: " << error << "\n";
            return 1;
        }
        return noSounds ? 0 : runSounds(composeOut);
    }
    if (*sounds) return runSounds(soundsOut);
    if (*pack) {
        std::string error;
        if (!tools::BundlePacker::packDirectory(packDir, packOut, &error)) {
            std::cerr << "pack failed: " << error << "\n";
            return 1;
        }
        std::cout << packOut << "\n";
        return 0;
    }
    if (*encipher) return runCipher(enc, true);
    if (*decipher) return runCipher(dec, false);
    if (*serve) return runServe(serveDir, port);
    if (*inspect) {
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
    return 0;
}
