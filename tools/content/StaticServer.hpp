#pragma once
// Serves a content tree as static files over HTTP on 127.0.0.1, for development and tests.
// It never listens on any other address.
#include <functional>
#include <memory>
#include <string>

namespace tools {

class StaticServer {
public:
    explicit StaticServer(std::string rootDir);
    ~StaticServer();
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); returns the bound port or -1.
    int bind(int port);
    // Serves until stop() is called (from any thread).
    [[nodiscard]] bool listen();
    void stop();
    std::string url() const; // "http://127.0.0.1:PORT/"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tools
