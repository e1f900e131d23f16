/*
 * Funnels every line through one spdlog logger, built on first use and then shared by writing,
 * level changes and captures. A line passes the level check first, then gets its control
 * characters escaped only if it has some, and goes on to each attached sink. A capture adds its
 * own sink to that logger and lowers the level to trace, then undoes both when destroyed, so
 * overlapping captures must end in reverse order to restore the right level.
 */
#include "engine/Log.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {

namespace {

// The cast in toSpdlog needs both enums to number their levels alike; these two values pin that at
// compile time.
static_assert(static_cast<int>(Log::Level::error) == spdlog::level::err &&
              static_cast<int>(Log::Level::off) == spdlog::level::off);
spdlog::level::level_enum toSpdlog(Log::Level level) { return static_cast<spdlog::level::level_enum>(level); }

// Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
// be escaped as controls.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }

// spdlog answers "off" for a name it does not know, which would silence errors too.
std::optional<spdlog::level::level_enum> levelNamed(const std::string& name) {
    const auto level = spdlog::level::from_str(name);
    if (level == spdlog::level::off && name != "off") return std::nullopt;
    return level;
}

// The name is escaped here because logger() sends this text straight to spdlog, past the escaping
// in write().
std::string unknownLevel(const std::string& name) {
    return "no log level " + Log::escaped(name) + " (trace, debug, info, warn, error, critical, off); the level stays";
}

spdlog::logger& logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto l = std::make_shared<spdlog::logger>("tamberlit", sink);
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        if (const char* env = std::getenv("TAMBERLIT_LOG_LEVEL")) {
            if (auto level = levelNamed(env))
                l->set_level(*level);
            else
                l->warn("TAMBERLIT_LOG_LEVEL: " + unknownLevel(env)); // straight to l: get() is not made yet
        }
        return l;
    }();
    return *logger;
}

} // namespace

void Log::write(Level level, const std::string& line) {
    spdlog::logger& l = logger();
    if (!l.should_log(toSpdlog(level))) return;
    if (std::none_of(line.begin(), line.end(), isControl))
        l.log(toSpdlog(level), line);
    else
        l.log(toSpdlog(level), escaped(line));
}

bool Log::writes(Level level) { return logger().should_log(toSpdlog(level)); }

// A DEL (0x7f) splits into 7 and f and becomes \x7f. Backslashes already present stay single, so
// escaping a line twice changes nothing more.
std::string Log::escaped(const std::string& line) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (!isControl(c)) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 0xf];
        }
    }
    return out;
}

bool Log::setLevel(const std::string& level) {
    const auto named = levelNamed(level);
    if (!named) {
        // At level error or above this warning is filtered out too, leaving the false result as
        // the only sign.
        warn(unknownLevel(level));
        return false;
    }
    logger().set_level(*named);
    return true;
}

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.clear();
    }

protected:
    // base_sink calls this with mutex_ held, the lock snapshot() and reset() take. The payload is
    // copied as it is only a view, and it lacks the "[level]" prefix.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    auto& l = logger();
    previousLevel_ = static_cast<Log::Level>(l.level());
    // The level belongs to the logger, so stderr gets the debug and trace lines as well during a
    // capture.
    l.set_level(spdlog::level::trace);
    l.sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    auto& l = logger();
    auto& sinks = l.sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    l.set_level(toSpdlog(previousLevel_));
}

std::vector<std::string> LogCapture::lines() const { return sink_->snapshot(); }

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

// Counts matching lines, not occurrences: "a" in the single line "a a" gives 1, and an empty text
// matches every line.
int LogCapture::count(const std::string& text) const {
    int n = 0;
    for (const auto& line : sink_->snapshot())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() { sink_->reset(); }

} // namespace engine
