#include "engine/Log.hpp"

#include <algorithm>
#include <cstdlib>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {

spdlog::logger& Log::get() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto l = std::make_shared<spdlog::logger>("tamberlit", sink);
        l->set_pattern("[%l] %v");
        const char* env = std::getenv("TAMBERLIT_LOG_LEVEL");
        l->set_level(env ? spdlog::level::from_str(env) : spdlog::level::info);
        return l;
    }();
    return *logger;
}

void Log::setLevel(const std::string& level) { get().set_level(spdlog::level::from_str(level)); }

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
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    auto& l = Log::get();
    previousLevel_ = l.level();
    l.set_level(spdlog::level::trace);
    l.sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    auto& l = Log::get();
    auto& sinks = l.sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    l.set_level(previousLevel_);
}

std::vector<std::string> LogCapture::lines() const { return sink_->snapshot(); }

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

int LogCapture::count(const std::string& text) const {
    int n = 0;
    for (const auto& line : sink_->snapshot())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() { sink_->reset(); }

} // namespace engine
