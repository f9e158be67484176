#pragma once

#include "browser/browser.hpp"
#include "browser/launch_options.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavno::cdp {

// Starts browsers and ends whatever of them still runs at stop().
class Driver {
  public:
    static std::unique_ptr<Driver> start();
    ~Driver();  // stops
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Finds the browser of the channel and starts it; fails at once, naming the paths tried,
    // when it is not installed.
    std::unique_ptr<Browser> launch(const LaunchOptions& options);
    void stop();

    // The executable launch() would start, or an Error naming the paths tried.
    static std::filesystem::path find_executable(const std::optional<std::string>& channel);

  private:
    Driver();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavno::cdp
