#pragma once
// What every band's commands are handed of the window, whichever band they serve: a way to speak
// to the user, and the shape of a change to the job list. Each command class takes the rest it
// needs in a context of its own, so that none of them reaches into the window.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

class Prompts;
class Refusal;

// Log lines, prompts, and the one path a refusal takes to its box. Cheap to copy: it holds the
// window's prompts, never owns them.
class CommandFeedback {
  public:
    using Log = std::function<void(const std::string&)>;

    CommandFeedback(Prompts& prompts, Log log);

    Prompts& prompts() const { return *prompts_; }
    void log(const std::string& line) const;
    void show_refusal(const Refusal& refusal) const;
    // The refusal the command throws shows its box; the command refuses before changing anything.
    void unless_refused(const std::function<void()>& command) const;

  private:
    Prompts* prompts_;
    Log log_;
};

// Which rows a new job list holds: the same rows, each changed in place; new rows as files keep
// them, results included; new rows from an import, which keep the results of the serials the list
// held; or the rows the list holds, then new ones behind them.
enum class JobListRows { changed_in_place, replaced, imported, appended };

// What a command that changes the job list hands back to be stored, shown and logged.
struct JobListChange {
    std::vector<JobRecord> jobs;
    JobListRows rows;
    std::optional<std::string> log_line;
};

// Stores the job list the command builds, unless it refuses.
using ChangeJobList = std::function<void(const std::function<JobListChange()>& build)>;

}  // namespace tavno
