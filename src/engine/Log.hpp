#pragma once
// The engine's log: one spdlog logger for the whole process. Game code writes its debug lines
// here ("hide loading screen ", ...); tests attach a capture sink to read them back. spdlog itself
// stays in Log.cpp, compiled from its headers: its shared library binds some 1200 symbols at every
// start of the game.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Log {
public:
    enum class Level { trace, debug, info, warn, error, critical, off }; // spdlog's, in its order

    // Control characters in a line (CR, LF, ESC, ...) are written as escapes (\r, \n, \x1b), so a
    // value from outside, such as an address from the environment, cannot forge a line of its own.
    static void debug(const std::string& line) { write(Level::debug, line); }
    static void info(const std::string& line) { write(Level::info, line); }
    static void warn(const std::string& line) { write(Level::warn, line); }
    static void error(const std::string& line) { write(Level::error, line); }
    static void write(Level level, const std::string& line);
    // Whether lines of `level` are written now: a line costly to build can be skipped.
    static bool writes(Level level);
    // `line` as the log writes it.
    static std::string escaped(const std::string& line);

    // Lowest level written ("trace", "debug", "info", "warn", "error", "critical", "off"); the
    // default is "info", TAMBERLIT_LOG_LEVEL overrides it. A name that is none of these is
    // refused with a warning and the level stays as it was. True when the name was taken.
    static bool setLevel(const std::string& level);
};

// Collects every line written to the engine log while it is alive (for tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
    int count(const std::string& text) const;
    void clear();

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
    Log::Level previousLevel_;
};

} // namespace engine
