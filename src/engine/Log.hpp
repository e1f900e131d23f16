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

    static void debug(const std::string& line) { get().debug(line); }
    static void info(const std::string& line) { get().info(line); }
    static void warn(const std::string& line) { get().warn(line); }
    static void error(const std::string& line) { get().error(line); }

    // Lowest level written ("trace" ... "off"); the default is "info", TAMBERLIT_LOG_LEVEL overrides it.
    static void setLevel(const std::string& level);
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
