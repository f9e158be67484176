#pragma once

// Shared by the browser tests: HOME and XDG_* in a temporary folder (Chromium's crash handler
// writes there), one headless browser per test process, local pages on 127.0.0.1.

#include "browser/cdp.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavno::cdp::test {

// The one headless browser of this test process, launched at first use; a launch failure
// (for instance Chromium missing) fails the test that asked.
Browser& shared_browser();

// A fresh page in a fresh context of the shared browser, default time limit 5000 ms.
struct Tab {
    std::unique_ptr<Context> context;
    std::unique_ptr<Page> page;
};
Tab new_tab();

std::string data_url(const std::string& html);

// Processes whose command line contains needle (pgrep -f).
int count_processes_with(const std::string& needle);

std::filesystem::path test_temp_dir();

// Serves registered responses on 127.0.0.1; routes may be added while it runs.
class TestServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    TestServer();
    ~TestServer();
    void html(const std::string& path, const std::string& body);
    void handle(const std::string& path, Handler handler);
    std::string origin() const;
    std::string url(const std::string& path) const;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::map<std::string, Handler> routes_;
};

}  // namespace tavno::cdp::test
