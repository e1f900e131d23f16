#include "content/StaticServer.hpp"

#include <httplib.h>

#include "engine/Log.hpp"

namespace tools {

struct StaticServer::Impl {
    std::string root;
    httplib::Server server;
    int port = -1;
};

StaticServer::StaticServer(std::string rootDir) : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(rootDir);
    // Idle keep-alive connections hold a stop (SIGTERM) back until they time out; keep that short.
    impl_->server.set_keep_alive_timeout(1);
    impl_->server.set_file_extension_and_mimetype_mapping("mp3", "audio/mpeg");
    impl_->server.set_file_extension_and_mimetype_mapping("json", "application/json");
    impl_->server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        engine::Log::debug("serve " + std::to_string(res.status) + " " + req.path);
    });
}

StaticServer::~StaticServer() { stop(); }

int StaticServer::bind(int port) {
    if (!impl_->server.set_mount_point("/", impl_->root)) return -1;
    if (port == 0) {
        impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    } else {
        impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
    }
    return impl_->port;
}

bool StaticServer::listen() { return impl_->port > 0 && impl_->server.listen_after_bind(); }

void StaticServer::stop() {
    if (impl_->server.is_running()) impl_->server.stop();
}

std::string StaticServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

} // namespace tools
