#include "content/StaticServer.hpp"

#include <filesystem>
#include <system_error>

#include <httplib.h>

#include "engine/Log.hpp"

namespace tools {

namespace fs = std::filesystem;

struct StaticServer::Impl {
    std::string root;
    fs::path canonicalRoot; // links resolved; set by bind()
    httplib::Server server;
    int port = -1;

    // Whether the file a request names, links resolved, is the root or under it. A name that does
    // not exist resolves as far as it exists: it stays under the root and then finds nothing (404).
    bool insideRoot(const std::string& requestPath) const {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(canonicalRoot / fs::path(requestPath).relative_path(), ec);
        if (ec) return false;
        const fs::path rel = resolved.lexically_relative(canonicalRoot);
        return !rel.empty() && *rel.begin() != "..";
    }
};

StaticServer::StaticServer(std::string rootDir) : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(rootDir);
    // Idle keep-alive connections hold a stop (SIGTERM) back until they time out; keep that short.
    impl_->server.set_keep_alive_timeout(1);
    impl_->server.set_file_extension_and_mimetype_mapping("mp3", "audio/mpeg");
    impl_->server.set_file_extension_and_mimetype_mapping("json", "application/json");
    // The mount point below serves whatever the file system hands it, links included; a link that
    // leads out of the root must not serve the rest of the disk.
    impl_->server.set_pre_routing_handler([impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        if (impl->insideRoot(req.path)) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        return httplib::Server::HandlerResponse::Handled;
    });
    impl_->server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        engine::Log::debug("serve " + std::to_string(res.status) + " " + req.path);
    });
}

StaticServer::~StaticServer() { stop(); }

int StaticServer::bind(int port) {
    std::error_code ec;
    impl_->canonicalRoot = fs::canonical(impl_->root, ec);
    if (ec || !impl_->server.set_mount_point("/", impl_->root)) return -1;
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
