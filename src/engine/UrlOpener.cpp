#include "engine/UrlOpener.hpp"

#include <utility>

#include "engine/Log.hpp"

namespace engine {

namespace {
// Headless runs have nowhere to send a URL; the log line is how a run shows that it asked.
bool logOnly(const std::string& url) {
    Log::info("open url " + url);
    return true;
}
} // namespace

UrlOpener::Handler& UrlOpener::handler() {
    static Handler h = logOnly;
    return h;
}

bool UrlOpener::open(const std::string& url) { return handler()(url); }

UrlOpener::Handler UrlOpener::setHandler(Handler h) {
    Handler previous = std::move(handler());
    handler() = h ? std::move(h) : Handler(logOnly);
    return previous;
}

} // namespace engine
