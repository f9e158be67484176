#pragma once
// What a test or a benchmark does to a running App that no user can: queue browser work as a
// command does, run the pump now rather than at its next tick, and rebuild the table at once.

#include "shell/app.hpp"
#include "shell/job_list_commands.hpp"

namespace tavno {

class AppSeams {
  public:
    explicit AppSeams(App& app) : app_(app) {}

    void run_async(Task task) { app_.run_async(std::move(task)); }
    void pump_now() { app_.drain_logs(); }
    void refresh_table() { app_.job_list_commands_->refresh_jobs_tree(); }

  private:
    App& app_;
};

}  // namespace tavno
