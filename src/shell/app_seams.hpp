#pragma once
// What a test or a benchmark does to a running App that no user can: queue browser work as a
// command does, hand a row a result as a run would, run the pump now rather than at its next tick,
// and rebuild the table at once.

#include <cstddef>
#include <string>

#include "jobs/job_record.hpp"
#include "run/job_result_queue.hpp"
#include "shell/app.hpp"
#include "shell/job_list_commands.hpp"

namespace tavno {

class AppSeams {
  public:
    explicit AppSeams(App& app) : app_(app) {}

    void run_async(Task task) { app_.run_async(std::move(task)); }
    // A row of the list as a run takes it: its identity and its serial. GUI thread.
    struct RunTarget {
        JobList::RowId id = 0;
        std::string serial;
    };
    RunTarget run_target(std::size_t position) const {
        const JobList::RowId id = app_.jobs_.id_at(position);
        return {id, serial_of(app_.jobs_[position])};
    }
    // Any thread: the row gets `result` at the next pump, as from a run that took it.
    void put_result(const RunTarget& row, const RowResult& result) {
        app_.job_result_queue_->put(row.id, row.serial, result);
    }
    // GUI thread.
    void put_result(std::size_t position, const RowResult& result) {
        put_result(run_target(position), result);
    }
    void pump_now() { app_.pump(); }
    void refresh_table() { app_.job_list_commands_->refresh_jobs_tree(); }

  private:
    App& app_;
};

}  // namespace tavno
