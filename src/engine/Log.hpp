#pragma once
// The engine's log: one spdlog logger for the whole process. Game code writes its debug lines
// here ("hide loading screen ", ...); tests attach a capture sink to read them back.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

namespace engine {

class Log {
public:
    static spdlog::logger& get();

    // Control characters in a line (CR, LF, ESC, ...) are written as escapes (\r, \n, \x1b), so a
    // value from outside, such as an address from the environment, cannot forge a line of its own.
    static void debug(const std::string& line) { write(spdlog::level::debug, line); }
    static void info(const std::string& line) { write(spdlog::level::info, line); }
    static void warn(const std::string& line) { write(spdlog::level::warn, line); }
    static void error(const std::string& line) { write(spdlog::level::err, line); }
    static void write(spdlog::level::level_enum level, const std::string& line);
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
    spdlog::level::level_enum previousLevel_;
};

} // namespace engine
