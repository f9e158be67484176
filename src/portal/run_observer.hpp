#pragma once
// What a run tells of its rows as they happen: each row's result, once, with what the run's record
// on disk keeps of it. Called on the run's thread in row order, each before the run goes
// on; row numbers are the run's own (0-based index into the jobs the run was given). Every row the
// run takes is started and then finished once; a row the check after the last row finds still
// open (or cannot look up) is finished once more, and that outcome replaces the first. A call
// that throws ends the run with its error.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavno {

struct RowOutcome {
    int row_index = 0;
    // Whether the portal took the row: a success, one that asks for a check included.
    bool ok = false;
    std::string serial;
    std::string result;                 // the text the row's result shows
    std::vector<std::string> warnings;  // the steps a "확인 필요" names, one each
    double seconds = 0;
    // The page as it stood when the row failed or needed checking (PNG; the HTML beside it).
    std::optional<std::filesystem::path> evidence;
};

class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void row_started(int row_index, const std::string& serial) = 0;
    virtual void row_finished(const RowOutcome& outcome) = 0;
    // Where the page of a row that failed or needs checking is kept: the PNG's path, the HTML
    // beside it with ".html"; none is kept when absent. Asked only when the page is about to be
    // kept, so that an observer may count the rows it keeps pages for.
    virtual std::optional<std::filesystem::path> evidence_path(int row_index,
                                                               const std::string& serial) = 0;
};

}  // namespace tavno
