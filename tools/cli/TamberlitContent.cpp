// tamberlit-content: composes the built-in songs, the game's sounds and the content-server tree,
// packs, enciphers and deciphers bundles, serves a content tree on loopback and summarises charts.
// This front enciphers and deciphers itself, streaming through one small buffer; every other
// subcommand runs in its own executable beside it (Subcommands.hpp), started in place of this one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/Subcommands.hpp"
#include "content/OutputFile.hpp"
#include "content/cipher/BundleStream.hpp"
#include "engine/Settings.hpp"
#include "engine/platform/Posix.hpp"

namespace {

namespace fs = std::filesystem;

struct CipherArgs {
    std::string in;
    std::string out;
    std::string pass;
    std::string salt;
};

// Pass phrase and salt from the options or the settings; the values themselves are never printed.
bool resolveSecrets(const CipherArgs& a, std::string& pass, std::vector<std::uint8_t>& salt) {
    const auto& settings = engine::Settings::instance();
    pass = a.pass.empty() ? settings.getString("bundlePassPhrase") : a.pass;
    const auto parsed = BundleKey::saltFromHex(a.salt.empty() ? settings.getString("bundleSaltHex") : a.salt);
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

// The input file, or standard input for "-"; nullptr (and one line on standard error) when it
// cannot be read.
std::FILE* openInput(const std::string& path) {
    if (path == tools::OutputFile::STANDARD_OUTPUT) return stdin;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::cerr << "cannot read " << path << ": it is a folder\n";
        return nullptr;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        std::cerr << "cannot read " << path << ": " << std::strerror(errno) << "\n";
        return nullptr;
    }
    // Reads are a whole stream buffer each; stdio's own buffer would only copy them once more.
    std::setvbuf(in, nullptr, _IONBF, 0);
    return in;
}

int runCipher(const CipherArgs& a, BundleCipher::Direction direction) {
    const char* verb = direction == BundleCipher::Direction::Encipher ? "encipher" : "decipher";
    std::string pass;
    std::vector<std::uint8_t> salt;
    if (!resolveSecrets(a, pass, salt)) return 2;
    std::string error;
    // The output is checked before anything is read: a refused output costs nothing.
    auto out = tools::OutputFile::open(a.out, &error);
    if (!out) {
        std::cerr << error << "\n";
        return 1;
    }
    std::FILE* in = openInput(a.in);
    if (!in) return 1;

    BundleCipher cipher(BundleKey::derive(pass, salt), direction);
    const auto read = [in](std::uint8_t* data, std::size_t size) -> std::ptrdiff_t {
        const std::size_t got = std::fread(data, 1, size, in);
        return got == 0 && std::ferror(in) ? -1 : static_cast<std::ptrdiff_t>(got);
    };
    const auto write = [&out](const std::uint8_t* data, std::size_t size) { return out->write(data, size); };
    const BundleStream::Result result = BundleStream::run(cipher, read, write);
    if (in != stdin) std::fclose(in);
    if (!result) {
        std::cerr << verb << " failed: " << a.in << ": " << result.error << "\n";
        return 1;
    }
    if (!out->commit(&error)) {
        std::cerr << error << "\n";
        return 1;
    }
    // With the bytes on standard output, the summary goes to standard error.
    (out->toStandardOutput() ? std::cerr : std::cout) << a.out << ": " << result.bytesOut << " bytes\n";
    return 0;
}

// Starts the executable of a delegated subcommand in place of this process, with the same
// arguments; returns only when it cannot be started.
int delegate(const tools::DelegatedSubcommand& sub, int argc, char** argv) {
    const fs::path self = engine::posix::executablePath();
    const std::string exe = (self.parent_path() / std::string(sub.executable)).string();
    std::vector<char*> args{const_cast<char*>(exe.c_str())};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(exe.c_str(), args.data());
    std::cerr << "cannot run " << exe << " (for " << sub.name << "): " << std::strerror(errno) << "\n";
    return 127;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        if (const auto* sub = tools::delegatedSubcommand(argv[1])) return delegate(*sub, argc, argv);

    CLI::App app{"Tamberlit content tools", std::string(tools::CONTENT_TOOL)};
    app.require_subcommand(1);
    app.footer("Each subcommand takes --help.");

    CipherArgs enc, dec;
    auto* encipher = app.add_subcommand("encipher", "encipher a bundle (IN and OUT may be - for the standard streams)");
    encipher->add_option("IN", enc.in)->required();
    encipher->add_option("OUT", enc.out)->required();
    encipher->add_option("--pass", enc.pass, "pass phrase (default: setting bundlePassPhrase)");
    encipher->add_option("--salt", enc.salt, "salt, 26 hex digits (default: setting bundleSaltHex)");
    auto* decipher = app.add_subcommand("decipher", "decipher a bundle (IN and OUT may be - for the standard streams)");
    decipher->add_option("IN", dec.in)->required();
    decipher->add_option("OUT", dec.out)->required();
    decipher->add_option("--pass", dec.pass, "pass phrase (default: setting bundlePassPhrase)");
    decipher->add_option("--salt", dec.salt, "salt, 26 hex digits (default: setting bundleSaltHex)");
    // Listed for --help; main() hands them on before parsing.
    for (const auto& sub : tools::DELEGATED_SUBCOMMANDS)
        app.add_subcommand(std::string(sub.name), std::string(sub.description))->allow_extras();

    CLI11_PARSE(app, argc, argv);
    if (*encipher) return runCipher(enc, BundleCipher::Direction::Encipher);
    if (*decipher) return runCipher(dec, BundleCipher::Direction::Decipher);
    return 0;
}
