#pragma once
// What a test does to a running App that no user can: queue browser work as a command does, and
// run the pump now rather than at its next tick.

#include "shell/app.hpp"

namespace tavno {

class AppSeams {
  public:
    explicit AppSeams(App& app) : app_(app) {}

    void run_async(Task task) { app_._run_async(std::move(task)); }
    void pump_now() { app_._drain_logs(); }

  private:
    App& app_;
};

}  // namespace tavno
