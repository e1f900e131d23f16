#pragma once
// What a downloaded file must be before it is kept under its final name: a server may answer with
// an error page, an empty body or something else entirely, all with a success status.
#include <functional>
#include <string>

class DownloadChecks {
public:
    // Empty when the file at the path is good; otherwise what is wrong with it, for the log.
    using Check = std::function<std::string(const std::string& path)>;

    // A trailer: decodes as MP3 with the engine's audio loader.
    static std::string playableMp3(const std::string& path);
    // A song bundle: deciphers with the game's key, opens within the bundle limits, and every entry
    // reads to its end with a good CRC.
    static std::string openableBundle(const std::string& path);
};
