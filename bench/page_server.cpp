#include "page_server.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace tavno::bench {

struct PageServer::Server {
    httplib::Server http;
    std::thread thread;
    int port = 0;
};

PageServer::PageServer(const std::filesystem::path& folder) : server_(std::make_unique<Server>()) {
    server_->http.set_mount_point("/", folder.string());
    server_->http.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
    // A browser's idle keep-alive connection would otherwise hold up stop() for seconds.
    server_->http.set_keep_alive_timeout(1);
    server_->port = server_->http.bind_to_any_port("127.0.0.1");
    if (server_->port <= 0) throw std::runtime_error("the page server cannot listen");
    server_->thread = std::thread([this] { server_->http.listen_after_bind(); });
    // stop() only reaches a server whose accept loop has begun.
    while (!server_->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PageServer::~PageServer() {
    server_->http.stop();
    server_->thread.join();
}

std::string PageServer::url_of(const std::string& file) const {
    return "http://127.0.0.1:" + std::to_string(server_->port) + "/" + file;
}

}  // namespace tavno::bench
