#pragma once
// Hands a URL (mailto:, market://, https://) to the platform. The handler is replaceable: the
// SDL backend installs one that calls the desktop's opener, tests install one that records.
#include <functional>
#include <string>

namespace engine {

class UrlOpener {
public:
    using Handler = std::function<bool(const std::string& url)>;

    // Returns what the handler reports: true when the platform accepted the URL.
    static bool open(const std::string& url);
    // Installs `handler` (an empty one restores the default, which only logs) and returns the
    // previous one so a caller can put it back.
    static Handler setHandler(Handler handler);

private:
    static Handler& handler();
};

} // namespace engine
