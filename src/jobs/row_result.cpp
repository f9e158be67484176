/*
 * Builds row results, turns them into the words people see, reads such words back, and answers the
 * questions that decide what may happen to a row next. The factories set kind, cause and reason
 * together, and the later tests depend on those combinations. Writing and reading share one set of
 * word constants, so each form written has its counterpart in the reader. The words carry less
 * than the value: evidence and duration are absent, and several unfinished steps shrink to the
 * first and a count. A separate set of fixed names stands for kinds, causes and presses.
 */
#include "jobs/row_result.hpp"

#include <utility>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

// These words are matched when stored text is read as well as written. After a change to one of
// the four leading words, text stored with the old wording would come back as an other result and
// lose its meaning for the commands.
constexpr std::string_view kSucceeded = "성공";
constexpr std::string_view kFailed = "실패";
constexpr std::string_view kToCheck = "확인 필요";
constexpr std::string_view kPreCheck = "점검";
constexpr std::string_view kPassed = "통과";
constexpr std::string_view kSeparator = ": ";
constexpr std::string_view kStillListed = "완료 후에도 목록에 남아 있음";
constexpr std::string_view kCompletionPressed = "완료 버튼을 누른 뒤 ";
constexpr std::string_view kRunInterrupted = "지난 실행이 이 행에서 중단됨";
constexpr std::string_view kInterruptedAside = " · ";
constexpr std::string_view kSaveUnplaced = "저장 확인 못 함 (포털: ";
constexpr std::string_view kCompletionUnplaced = "완료 응답 확인 못 함 (포털: ";
constexpr std::string_view kPortalWordsEnd = ")";
constexpr std::string_view kNotListed = "목록에 없음 (이미 완료되었을 수 있음)";

// Each enumerator needs its line in these tables: one left out gets an empty name and cannot be
// found again by name. The names are stored, so renaming one cuts off what was stored before.
constexpr std::pair<ResultKind, std::string_view> kKindNames[] = {
    {ResultKind::none, "none"},
    {ResultKind::succeeded, "succeeded"},
    {ResultKind::succeeded_to_check, "succeeded_to_check"},
    {ResultKind::failed, "failed"},
    {ResultKind::to_check, "to_check"},
    {ResultKind::pre_check_passed, "pre_check_passed"},
    {ResultKind::pre_check_problem, "pre_check_problem"},
    {ResultKind::other, "other"},
};

constexpr std::pair<CheckCause, std::string_view> kCauseNames[] = {
    {CheckCause::none, "none"},
    {CheckCause::still_listed, "still_listed"},
    {CheckCause::completion_pressed, "completion_pressed"},
    {CheckCause::run_interrupted, "run_interrupted"},
    {CheckCause::completion_unchecked, "completion_unchecked"},
};

constexpr std::pair<AnsweredPress, std::string_view> kPressNames[] = {
    {AnsweredPress::save, "save"},
    {AnsweredPress::completion, "completion"},
};

template <typename Value, std::size_t N>
std::string_view name_of(const std::pair<Value, std::string_view> (&names)[N], Value value) {
    // The view returned points at a string literal, so it stays valid for the whole program.
    for (const auto& [named, name] : names)
        if (named == value) return name;
    return {};
}

template <typename Value, std::size_t N>
std::optional<Value> value_named(const std::pair<Value, std::string_view> (&names)[N],
                                 std::string_view name) {
    // The match is exact, upper and lower case included.
    for (const auto& [value, named] : names)
        if (named == name) return value;
    return std::nullopt;
}

std::string joined(std::string_view head, std::string_view tail) {
    return std::string(head).append(tail);
}

// "저장 확인 못 함 (포털: <words>)" and the completion's like it.
std::string unplaced_words(AnsweredPress press, std::string_view box_words) {
    return joined(press == AnsweredPress::save ? kSaveUnplaced : kCompletionUnplaced, box_words) +
           std::string(kPortalWordsEnd);
}

// The box's words when `said` is the unplaced answer's form for `press`.
std::optional<std::string> unplaced_box_words(std::string_view said, AnsweredPress press) {
    const std::string_view head =
        press == AnsweredPress::save ? kSaveUnplaced : kCompletionUnplaced;
    // Neither head ends with the closing bracket, so a text that passes both tests is long enough
    // for both cuts. Only the last bracket goes: box words such as "저장 (1)" keep their own.
    if (!said.starts_with(head) || !said.ends_with(kPortalWordsEnd)) return std::nullopt;
    said.remove_prefix(head.size());
    said.remove_suffix(kPortalWordsEnd.size());
    return std::string(said);
}

// The reason as a row to check shows it: a call gone from the list when the row was taken again
// is said after it.
std::string shown_reason(const RowResult& result) {
    // A reason "x" becomes "x · 목록에 없음 (이미 완료되었을 수 있음)"; without a reason the aside stands alone,
    // with no separator before it.
    if (!result.not_listed) return result.reason;
    if (result.reason.empty()) return std::string(kNotListed);
    return joined(result.reason, kInterruptedAside) + std::string(kNotListed);
}

std::string to_check_words(const RowResult& result) {
    const std::string head = joined(kToCheck, kSeparator);
    const std::string reason = shown_reason(result);
    // This form takes the bare reason and puts the aside after the closing bracket. With
    // shown_reason the aside would land among the portal's words, and the reader could not take it
    // off the end.
    if (result.unplaced)
        return head + unplaced_words(*result.unplaced, result.reason) +
               (result.not_listed ? joined(kInterruptedAside, kNotListed) : "");
    switch (result.cause) {
        case CheckCause::still_listed:
            return joined(head, kStillListed);
        case CheckCause::completion_pressed:
            return head + std::string(kCompletionPressed) + reason;
        case CheckCause::run_interrupted:
            // The interruption is a full statement in itself, so the reason follows as an aside,
            // and only when there is one.
            return joined(head, kRunInterrupted) +
                   (reason.empty() ? "" : joined(kInterruptedAside, reason));
        case CheckCause::none:
        case CheckCause::completion_unchecked:
            break;
    }
    return head + reason;
}

std::string succeeded_words(const RowResult& result) {
    std::vector<std::string> steps;
    // The unchecked completion goes first because only the first step is spelled out.
    if (result.cause == CheckCause::completion_unchecked) steps.emplace_back(kCompletionUnchecked);
    steps.insert(steps.end(), result.unfinished.begin(), result.unfinished.end());
    if (steps.empty()) return std::string(kSucceeded);
    // Three steps A, B and C give "성공 (확인 필요: A 외 2건)". Read back, "A 외 2건" is a single step, so
    // writing it again gives the same text.
    std::string words = joined(kSucceeded, " (") + joined(kToCheck, kSeparator) + steps.front();
    if (steps.size() > 1) words += " 외 " + std::to_string(steps.size() - 1) + "건";
    return words + ")";
}

// A row to check whose words end with the list's aside: the aside taken off `said`.
bool take_not_listed(std::string_view& said) {
    // The separator is removed only where it is present, because the aside may have been the whole
    // reason.
    if (!said.ends_with(kNotListed)) return false;
    said.remove_suffix(kNotListed.size());
    if (said.ends_with(kInterruptedAside)) said.remove_suffix(kInterruptedAside.size());
    return true;
}

// What follows `head` and the separator, or whatever follows `head` when the separator is
// missing; trimmed.
std::string rest_after(std::string_view text, std::string_view head) {
    // `text` must begin with `head`, since removing a prefix longer than the view is undefined.
    // The callers have matched or searched for it first.
    text.remove_prefix(head.size());
    if (text.starts_with(kSeparator)) text.remove_prefix(kSeparator.size());
    return trimmed(text);
}

RowResult read_cause(std::string_view said) {
    // The unplaced form does not mention the pressed button, yet unplaced_answer gives it the
    // completion_pressed cause again, so the row still counts as one that may be completed.
    if (auto words = unplaced_box_words(said, AnsweredPress::completion))
        return RowResult::unplaced_answer(AnsweredPress::completion, std::move(*words));
    if (said == kStillListed) return RowResult::to_check(CheckCause::still_listed);
    if (said.starts_with(kCompletionPressed))
        return RowResult::to_check(CheckCause::completion_pressed,
                                   std::string(said.substr(kCompletionPressed.size())));
    if (said.starts_with(kRunInterrupted)) {
        std::string_view aside = said.substr(kRunInterrupted.size());
        if (aside.starts_with(kInterruptedAside)) aside.remove_prefix(kInterruptedAside.size());
        return RowResult::to_check(CheckCause::run_interrupted, trimmed(aside));
    }
    // Words that match no known cause are kept whole as the reason.
    return RowResult::to_check(CheckCause::none, std::string(said));
}

RowResult read_to_check(std::string_view text) {
    const std::string rest = rest_after(text, kToCheck);
    // `said` looks into `rest`, which must therefore outlive it; the result gets copies of its
    // own.
    std::string_view said = rest;
    // The aside has to come off before the cause is read. It ends in a bracket itself, so an
    // unplaced answer would otherwise pass its closing test and swallow the aside into the box's
    // words.
    const bool not_listed = take_not_listed(said);
    RowResult result = read_cause(said);
    result.not_listed = not_listed;
    return result;
}

RowResult read_succeeded(std::string_view text) {
    // Searched for anywhere in the text, as the words stand in brackets after the success.
    const std::size_t check = text.find(kToCheck);
    if (check == std::string_view::npos) return RowResult::succeeded();
    // "성공 (확인 필요: <steps>)": the steps as one, the way the table showed them.
    std::string steps = rest_after(text.substr(check), kToCheck);
    // Only one bracket is the form's own; a step that ends in a bracket keeps it.
    if (steps.ends_with(')')) steps.pop_back();
    steps = trimmed(steps);
    // Restoring the cause, and not just the words, lets awaits_list recognise the row, so that a
    // later look at the list can settle it.
    if (steps == kCompletionUnchecked) return RowResult::completion_unchecked();
    return RowResult::succeeded({std::move(steps)});
}

}  // namespace

RowResult RowResult::succeeded(std::vector<std::string> unfinished) {
    RowResult result;
    // The kind is chosen before the move, while the list can still be asked whether it is empty.
    result.kind = unfinished.empty() ? ResultKind::succeeded : ResultKind::succeeded_to_check;
    result.unfinished = std::move(unfinished);
    return result;
}

RowResult RowResult::completion_unchecked() {
    RowResult result;
    result.kind = ResultKind::succeeded_to_check;
    result.cause = CheckCause::completion_unchecked;
    return result;
}

RowResult RowResult::failed(std::string reason) {
    RowResult result;
    result.kind = ResultKind::failed;
    result.reason = std::move(reason);
    return result;
}

RowResult RowResult::to_check(CheckCause cause, std::string reason) {
    RowResult result;
    result.kind = ResultKind::to_check;
    result.cause = cause;
    result.reason = std::move(reason);
    return result;
}

RowResult RowResult::unplaced_answer(AnsweredPress press, std::string box_words) {
    // Only the chosen branch runs, so the words are moved once. After a save the row may simply
    // run again; after a completion it also passes may_be_completed and is held from a fresh
    // start.
    RowResult result = press == AnsweredPress::save
                           ? failed(std::move(box_words))
                           : to_check(CheckCause::completion_pressed, std::move(box_words));
    result.unplaced = press;
    return result;
}

RowResult RowResult::pre_check(std::vector<std::string> problems) {
    RowResult result;
    // Only the first problem is kept, so the caller's order decides what the row shows.
    result.kind = problems.empty() ? ResultKind::pre_check_passed : ResultKind::pre_check_problem;
    if (!problems.empty()) result.reason = std::move(problems.front());
    return result;
}

std::string result_words(const RowResult& result) {
    switch (result.kind) {
        case ResultKind::none:
            return {};
        case ResultKind::succeeded:
        case ResultKind::succeeded_to_check:
            return succeeded_words(result);
        case ResultKind::failed:
            // Here the reason holds only the box's words. The sentence around them lets the reader
            // tell an unplaced answer from a plain failure.
            if (result.unplaced)
                return joined(kFailed, kSeparator) +
                       unplaced_words(*result.unplaced, result.reason);
            return result.reason.empty() ? std::string(kFailed)
                                         : joined(kFailed, kSeparator) + result.reason;
        case ResultKind::to_check:
            return to_check_words(result);
        case ResultKind::pre_check_passed:
            return joined(kPreCheck, kSeparator) + std::string(kPassed);
        case ResultKind::pre_check_problem:
            return joined(kPreCheck, kSeparator) + result.reason;
        case ResultKind::other:
            break;
    }
    return result.reason;
}

// The first words decide the kind. "확인 필요" also occurs inside a success to check, but such a text
// begins with "성공", so testing the start keeps the two apart.
RowResult read_stored_result(std::string_view stored) {
    const std::string text = trimmed(stored);
    const std::string_view said = text;
    if (said.empty()) return {};
    if (said.starts_with(kPreCheck)) {
        const std::string rest = rest_after(said, kPreCheck);
        // Only the exact word "통과" is a pass; anything else after the head is kept as the problem.
        return RowResult::pre_check(rest == kPassed ? std::vector<std::string>{}
                                                    : std::vector<std::string>{rest});
    }
    if (said.starts_with(kFailed)) {
        std::string rest = rest_after(said, kFailed);
        // Tried before the plain failure, which would accept the same text and keep the whole
        // sentence as its reason.
        if (auto words = unplaced_box_words(rest, AnsweredPress::save))
            return RowResult::unplaced_answer(AnsweredPress::save, std::move(*words));
        return RowResult::failed(std::move(rest));
    }
    if (said.starts_with(kToCheck)) return read_to_check(said);
    if (said.starts_with(kSucceeded)) return read_succeeded(said);
    RowResult other;
    other.kind = ResultKind::other;
    other.reason = text;
    return other;
}

std::string_view kind_name(ResultKind kind) { return name_of(kKindNames, kind); }

std::optional<ResultKind> kind_named(std::string_view name) {
    return value_named(kKindNames, name);
}

std::string_view cause_name(CheckCause cause) { return name_of(kCauseNames, cause); }

std::optional<CheckCause> cause_named(std::string_view name) {
    return value_named(kCauseNames, name);
}

std::string_view press_name(AnsweredPress press) { return name_of(kPressNames, press); }

std::optional<AnsweredPress> press_named(std::string_view name) {
    return value_named(kPressNames, name);
}

// A completed row with something to check counts as to check, not as a success. Three plain
// successes and one to check give a success count of 3 here, while was_completed holds for all 4.
ResultOutcome result_outcome(const RowResult& result) {
    switch (result.kind) {
        case ResultKind::succeeded:
            return ResultOutcome::success;
        case ResultKind::failed:
            return ResultOutcome::failure;
        case ResultKind::succeeded_to_check:
        case ResultKind::to_check:
            return ResultOutcome::to_check;
        case ResultKind::pre_check_passed:
            return ResultOutcome::pre_check_passed;
        case ResultKind::pre_check_problem:
            return ResultOutcome::pre_check_problem;
        case ResultKind::none:
        case ResultKind::other:
            break;
    }
    return ResultOutcome::none;
}

bool is_run_result(const RowResult& result) {
    return result.kind != ResultKind::none && result.kind != ResultKind::pre_check_passed &&
           result.kind != ResultKind::pre_check_problem;
}

// A row whose completion was pressed without an answer does pass, so a caller who needs caution
// must ask may_be_completed as well. A success to check is of another kind and never passes.
bool runs_again(const RowResult& result) {
    return result.kind == ResultKind::failed ||
           (result.kind == ResultKind::to_check && !answered_yet_listed(result));
}

bool may_be_completed(const RowResult& result) {
    return result.kind == ResultKind::to_check && (result.cause == CheckCause::completion_pressed ||
                                                   result.cause == CheckCause::run_interrupted);
}

bool was_completed(const RowResult& result) {
    return result.kind == ResultKind::succeeded || result.kind == ResultKind::succeeded_to_check;
}

// `listed` tells whether the call is still on the list. The result passed in is not changed, and
// none means the caller keeps it.
std::optional<RowResult> settled_by_list(const RowResult& result, bool listed) {
    const bool pressed =
        result.kind == ResultKind::to_check && result.cause == CheckCause::completion_pressed;
    if (listed) {
        // A call still listed contradicts even a plain success. The new cause makes
        // answered_yet_listed true, which takes the row out of runs_again.
        if (!pressed && !was_completed(result)) return std::nullopt;
        return RowResult::to_check(CheckCause::still_listed);
    }
    // The call is gone from the list, which was the one thing this success still lacked, so it
    // becomes a plain one.
    if (awaits_list(result)) return RowResult::succeeded();
    if (!pressed) return std::nullopt;
    // The pressed completion did go through. The reason for the doubt is dropped, as are the
    // unplaced mark and the aside, because the factory starts from an empty result.
    RowResult completed = RowResult::succeeded(result.unfinished);
    // Evidence and duration belong to the run that handled the row, so they are carried over by
    // hand.
    completed.evidence = result.evidence;
    completed.seconds = result.seconds;
    return completed;
}

std::optional<RowResult> unsettled(const RowResult& result) {
    // A success that already has something to check keeps its steps; replacing it here would lose
    // them.
    if (result.kind != ResultKind::succeeded) return std::nullopt;
    return RowResult::completion_unchecked();
}

bool awaits_list(const RowResult& result) {
    return result.kind == ResultKind::succeeded_to_check &&
           result.cause == CheckCause::completion_unchecked;
}

// Wider than may_be_completed: rows still listed, and rows to check without a known cause, are
// held too.
bool held_from_fresh_start(const RowResult& result) { return result.kind == ResultKind::to_check; }

bool answered_yet_listed(const RowResult& result) {
    return result.kind == ResultKind::to_check && result.cause == CheckCause::still_listed;
}

}  // namespace tavno
