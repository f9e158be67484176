#pragma once

#include "browser/browser.hpp"
#include "browser/launch_options.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavno::cdp {

namespace detail {
struct DriverBrowsers;
}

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

    // Ends the driver's browsers from another thread than the one that drives them, whatever that
    // thread waits for: their pending calls fail at once, their process groups are killed and
    // their profiles removed. A browser still starting is reached too: its launch fails at once,
    // as does every later one. Never waits on a browser; the switch may outlive the Driver.
    class KillSwitch {
      public:
        KillSwitch() = default;
        void pull() const noexcept;

      private:
        friend class Driver;
        explicit KillSwitch(std::shared_ptr<detail::DriverBrowsers> browsers)
            : browsers_(std::move(browsers)) {}
        std::shared_ptr<detail::DriverBrowsers> browsers_;
    };
    KillSwitch kill_switch() const;

    // The executable launch() would start, or an Error naming the paths tried.
    static std::filesystem::path find_executable(const std::optional<std::string>& channel);

  private:
    Driver();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavno::cdp
