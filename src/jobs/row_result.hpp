#pragma once
// A row's result as a value: what the portal made of the row, made where it happens and read by
// its kind everywhere else — which rows a command takes again, the counts at a run's end, the
// colours, the export. The words the table, the log and the export show are written by
// result_words alone; read_stored_result is the one way back from words, for what was stored
// before (a settings file's result_msg, an older run journal).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavno {

enum class ResultKind : unsigned char {
    none,
    // The portal took the row through its completion.
    succeeded,
    // Completed, with something for the technician to look at: steps the portal did not take, or
    // a completion the run could not look up afterwards. Never taken again.
    succeeded_to_check,
    // Nothing was completed: safe to run again.
    failed,
    // The completion may have gone through: never run again without the technician looking at
    // the portal first.
    to_check,
    pre_check_passed,
    pre_check_problem,
    // A stored text that is none of the above, kept as it was written.
    other,
};

// The press a box answered.
enum class AnsweredPress : unsigned char { save, completion };

// Why a row is to check.
enum class CheckCause : unsigned char {
    none,
    // The portal answered the completion, yet the call was still on the list afterwards.
    still_listed,
    // The completion button was pressed, and then the row was cut or lost its answer.
    completion_pressed,
    // A run ended without a word (a crash, a power cut) while it had this row in hand.
    run_interrupted,
    // Of a success to check: the run ended before it could look the call up on the list. The
    // next look at the list, by any run or pre-check, settles it.
    completion_unchecked,
};

struct RowResult {
    ResultKind kind = ResultKind::none;
    CheckCause cause = CheckCause::none;
    // A failure's text, a pre-check's first problem, what followed a to-check cause, or an other
    // result's whole text.
    std::string reason;
    // The steps a completed row left for the technician, in order.
    std::vector<std::string> unfinished;
    // The page as it stood when the row failed or needed checking (PNG; the HTML beside it).
    std::optional<std::filesystem::path> evidence;
    // How long the row took; none for a result not made by a run.
    double seconds = 0;
    // The press the portal answered in a box whose words are neither its success nor its refusal
    // words; the box's words are then the reason, for the technician to teach as success.
    std::optional<AnsweredPress> unplaced;
    // Of a row to check taken again: its call was no longer on the list, so it may have been
    // completed by the run that left the mark.
    bool not_listed = false;

    static RowResult succeeded(std::vector<std::string> unfinished = {});
    static RowResult completion_unchecked();
    static RowResult failed(std::string reason);
    static RowResult to_check(CheckCause cause, std::string reason = {});
    static RowResult pre_check(std::vector<std::string> problems);
    // An unplaced answer to a save is no save: the row failed before its completion. One to the
    // completion leaves the row to check, as a completion pressed and not answered.
    static RowResult unplaced_answer(AnsweredPress press, std::string box_words);

    bool operator==(const RowResult&) const = default;
};

// The words of a success whose call no run looked up on the list afterwards.
inline constexpr std::string_view kCompletionUnchecked = "완료 확인 못 함";

// The words of a result, as the 결과 column, the log and the export show them: "성공",
// "성공 (확인 필요: …)", "실패: …", "확인 필요: …", "점검: …"; empty for none.
std::string result_words(const RowResult& result);

// A stored text read back into a result; white space around it ignored. Texts this program never
// wrote are kept as an other result with the text as its reason.
RowResult read_stored_result(std::string_view text);

// The names a result's kind and cause are stored under in a run's journal; none for a name this
// program does not know.
std::string_view kind_name(ResultKind kind);
std::optional<ResultKind> kind_named(std::string_view name);
std::string_view cause_name(CheckCause cause);
std::optional<CheckCause> cause_named(std::string_view name);
std::string_view press_name(AnsweredPress press);
std::optional<AnsweredPress> press_named(std::string_view name);

// What a result counts as wherever rows are counted or coloured (jobs/result_tally): a run's row
// succeeded, failed or is to check, a pre-check's passed or has a problem. `last` names the last
// outcome, so that a tally holds one count for each.
enum class ResultOutcome {
    none,
    success,
    failure,
    to_check,
    pre_check_passed,
    pre_check_problem,
    last = pre_check_problem,
};
inline constexpr std::size_t kOutcomeCount = static_cast<std::size_t>(ResultOutcome::last) + 1;
ResultOutcome result_outcome(const RowResult& result);

// A run's result, as opposed to none, a pre-check's or an unreadable text.
bool is_run_result(const RowResult& result);
// "실패 행 다시 실행" takes it: failed, or to check for any cause but a call the portal answered.
bool runs_again(const RowResult& result);
// The call may have been completed by the run that left this result.
bool may_be_completed(const RowResult& result);
// The call was completed: a success, one to check included.
bool was_completed(const RowResult& result);
// To check, for any cause: a fresh start leaves it out unless the technician takes it.
bool held_from_fresh_start(const RowResult& result);
// The portal answered the completion and the call stayed listed: never run again.
bool answered_yet_listed(const RowResult& result);

// What reading the call list after a completion makes of a row's result: a call gone from the
// list was completed, whatever the page said; one still on it is for the technician to look at.
// None where the list changes nothing (a failure, a row to check for another cause, a call gone
// that had succeeded already).
std::optional<RowResult> settled_by_list(const RowResult& result, bool listed);
// A completed row's result when the list cannot be read after it: a plain success says so; none
// where the result says what to check already.
std::optional<RowResult> unsettled(const RowResult& result);
// A success whose completion no run looked up: the next look at the list settles it.
bool awaits_list(const RowResult& result);

}  // namespace tavno
