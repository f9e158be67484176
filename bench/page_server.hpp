#pragma once
// Serves the benchmark's own pages on 127.0.0.1, so both drivers load them over HTTP as they
// load the portal's.

#include <filesystem>
#include <memory>
#include <string>

namespace tavno::bench {

class PageServer {
  public:
    explicit PageServer(const std::filesystem::path& folder);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    std::string url_of(const std::string& file) const;

  private:
    struct Server;
    std::unique_ptr<Server> server_;
};

}  // namespace tavno::bench
