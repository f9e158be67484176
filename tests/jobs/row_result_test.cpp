// A row's result: every text the program has ever stored reads back as the kind it meant, the
// words come back as they were written, and the commands read the kind, never the words.

#include "jobs/row_result.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "jobs/job_list.hpp"

using namespace tavno;

namespace {

struct StoredText {
    const char* text;
    ResultKind kind;
    CheckCause cause;
    ResultOutcome outcome;
    bool runs_again;
    bool may_be_completed;
};

// Every result text a run, the check after it, the pre-check or a restore after a crash has
// written, in a settings file's result_msg or a run journal of an older program.
const StoredText kStoredTexts[] = {
    {"성공", ResultKind::succeeded, CheckCause::none, ResultOutcome::success, false, false},
    {"성공 (확인 필요: 첨부파일 없음 (#file2): /home/kim/없음.pdf)", ResultKind::succeeded_to_check,
     CheckCause::none, ResultOutcome::to_check, false, false},
    {"성공 (확인 필요: 입력 실패/스킵 (input[name=\"mov_time\"]) 외 2건)",
     ResultKind::succeeded_to_check, CheckCause::none, ResultOutcome::to_check, false, false},
    {"성공 (확인 필요: 완료 확인 못 함)", ResultKind::succeeded_to_check,
     CheckCause::completion_unchecked, ResultOutcome::to_check, false, false},
    {"실패", ResultKind::failed, CheckCause::none, ResultOutcome::failure, true, false},
    {"실패: 시리얼 없음", ResultKind::failed, CheckCause::none, ResultOutcome::failure, true,
     false},
    {"실패: 시리얼 TV1000 항목(Start Work) 찾기 실패", ResultKind::failed, CheckCause::none,
     ResultOutcome::failure, true, false},
    {"확인 필요: 완료 후에도 목록에 남아 있음", ResultKind::to_check, CheckCause::still_listed,
     ResultOutcome::to_check, false, false},
    {"확인 필요: 완료 버튼을 누른 뒤 중단됨", ResultKind::to_check, CheckCause::completion_pressed,
     ResultOutcome::to_check, true, true},
    {"확인 필요: 지난 실행이 이 행에서 중단됨", ResultKind::to_check, CheckCause::run_interrupted,
     ResultOutcome::to_check, true, true},
    // A row taken again whose call was gone from the list.
    {"확인 필요: 지난 실행이 이 행에서 중단됨 · 목록에 없음 (이미 완료되었을 수 있음)",
     ResultKind::to_check, CheckCause::run_interrupted, ResultOutcome::to_check, true, true},
    {"확인 필요: 완료 버튼을 누른 뒤 중단됨 · 목록에 없음 (이미 완료되었을 수 있음)",
     ResultKind::to_check, CheckCause::completion_pressed, ResultOutcome::to_check, true, true},
    // The portal answered a press in words the run could not place.
    {"실패: 저장 확인 못 함 (포털: 접수 내용이 반영되었습니다)", ResultKind::failed,
     CheckCause::none, ResultOutcome::failure, true, false},
    {"확인 필요: 완료 응답 확인 못 함 (포털: 처리 요청을 받았습니다 (접수번호 12))",
     ResultKind::to_check, CheckCause::completion_pressed, ResultOutcome::to_check, true, true},
    {"점검: 통과", ResultKind::pre_check_passed, CheckCause::none, ResultOutcome::pre_check_passed,
     false, false},
    {"점검: 목록에 없음", ResultKind::pre_check_problem, CheckCause::none,
     ResultOutcome::pre_check_problem, false, false},
    // A pre-check's problem may quote words of a run's result; it stays a pre-check's.
    {"점검: 첨부파일1: 파일 없음 (/home/kim/확인 필요.pdf)", ResultKind::pre_check_problem,
     CheckCause::none, ResultOutcome::pre_check_problem, false, false},
    {"", ResultKind::none, CheckCause::none, ResultOutcome::none, false, false},
};

RowResult not_listed(RowResult result) {
    result.not_listed = true;
    return result;
}

}  // namespace

TEST(RowResult, EveryStoredTextReadsBackAsItsKindAndKeepsItsWords) {
    for (const StoredText& stored : kStoredTexts) {
        SCOPED_TRACE(stored.text);
        const RowResult result = read_stored_result(stored.text);
        EXPECT_EQ(result.kind, stored.kind);
        EXPECT_EQ(result.cause, stored.cause);
        EXPECT_EQ(result_outcome(result), stored.outcome);
        EXPECT_EQ(runs_again(result), stored.runs_again);
        EXPECT_EQ(may_be_completed(result), stored.may_be_completed);
        EXPECT_EQ(result_words(result), stored.text);
    }
}

TEST(RowResult, AnUnplacedAnswerKeepsItsPressAndTheBoxsOwnWords) {
    EXPECT_EQ(read_stored_result("실패: 저장 확인 못 함 (포털: 반영됨)"),
              RowResult::unplaced_answer(AnsweredPress::save, "반영됨"));
    const RowResult completion =
        read_stored_result("확인 필요: 완료 응답 확인 못 함 (포털: 요청 (2건) 접수)");
    EXPECT_EQ(completion.unplaced, AnsweredPress::completion);
    EXPECT_EQ(completion.reason, "요청 (2건) 접수");
    EXPECT_FALSE(read_stored_result("실패: 저장 실패 (포털: HTTP 503)").unplaced);
}

TEST(RowResult, TextsOutsideTheProgramsWordsAreKeptAndTakenForNothing) {
    // White space around a text, as a hand-edited settings file may have it.
    EXPECT_EQ(read_stored_result("  실패: 시리얼 없음 "), RowResult::failed("시리얼 없음"));
    const RowResult other = read_stored_result("OK");
    EXPECT_EQ(other.kind, ResultKind::other);
    EXPECT_EQ(result_words(other), "OK");
    EXPECT_TRUE(is_run_result(other)) << "a row that shows a result is not a row without one";
    EXPECT_FALSE(runs_again(other));
    EXPECT_EQ(result_outcome(other), ResultOutcome::none);
}

TEST(RowResult, WordsOfTheValuesARunMakes) {
    const std::pair<RowResult, const char*> cases[] = {
        {RowResult::succeeded({"첨부파일3", "서명", "미터"}), "성공 (확인 필요: 첨부파일3 외 2건)"},
        {not_listed(RowResult::to_check(CheckCause::run_interrupted)),
         "확인 필요: 지난 실행이 이 행에서 중단됨 · 목록에 없음 (이미 완료되었을 수 있음)"},
        {not_listed(RowResult::to_check(CheckCause::completion_pressed)),
         "확인 필요: 완료 버튼을 누른 뒤 목록에 없음 (이미 완료되었을 수 있음)"},
        {RowResult::completion_unchecked(), "성공 (확인 필요: 완료 확인 못 함)"},
        {RowResult::pre_check({"시리얼 없음", "첨부파일3: 파일 없음"}), "점검: 시리얼 없음"},
    };
    for (const auto& [result, words] : cases) {
        EXPECT_EQ(result_words(result), words);
        EXPECT_EQ(read_stored_result(words).kind, result.kind) << words;
        EXPECT_EQ(read_stored_result(words).cause, result.cause) << words;
        EXPECT_EQ(read_stored_result(words).not_listed, result.not_listed) << words;
    }
}

TEST(RowResult, TheListSettlesWhatACompletionLeftOpen) {
    RowResult pressed = RowResult::to_check(CheckCause::completion_pressed, "응답 없음");
    pressed.unfinished = {"첨부파일3"};
    pressed.seconds = 12;
    const RowResult still_listed = RowResult::to_check(CheckCause::still_listed);
    // Gone from the list: completed, with the steps the portal did not take and the row's time.
    RowResult completed = RowResult::succeeded({"첨부파일3"});
    completed.seconds = 12;
    EXPECT_EQ(settled_by_list(pressed, false), completed);
    EXPECT_EQ(settled_by_list(pressed, true), still_listed);
    EXPECT_EQ(settled_by_list(RowResult::completion_unchecked(), false), RowResult::succeeded());
    EXPECT_EQ(settled_by_list(RowResult::completion_unchecked(), true), still_listed);
    EXPECT_EQ(settled_by_list(RowResult::succeeded(), true), still_listed);
    EXPECT_EQ(settled_by_list(RowResult::succeeded(), false), std::nullopt);
    EXPECT_EQ(settled_by_list(RowResult::failed("저장 실패"), true), std::nullopt);
    EXPECT_EQ(settled_by_list(RowResult::to_check(CheckCause::run_interrupted), false),
              std::nullopt);
    // Unread, only a plain success needs a word of caution.
    EXPECT_EQ(unsettled(RowResult::succeeded()), RowResult::completion_unchecked());
    EXPECT_EQ(unsettled(pressed), std::nullopt);
    EXPECT_EQ(unsettled(RowResult::succeeded({"서명"})), std::nullopt);
    EXPECT_TRUE(awaits_list(RowResult::completion_unchecked()));
    EXPECT_FALSE(awaits_list(RowResult::succeeded({"서명"})));
}

TEST(JobList, KeepsEachRowsResultBesideItsRecordThroughEveryChange) {
    JobList list;
    list.assign({{{"serial_no", "A"}, {"result_msg", "실패: 시리얼 없음"}},
                 {{"serial_no", "B"}, {"result_msg", 7}}});
    EXPECT_EQ(list.result(0).kind, ResultKind::failed);
    EXPECT_EQ(list.result(1).kind, ResultKind::none) << "a result that is not text is none";
    EXPECT_EQ(list[0], (JobRecord{{"serial_no", "A"}})) << "the words leave the record";
    list.set_result(1, RowResult::to_check(CheckCause::still_listed));
    list.insert(0, {{"serial_no", "C"}, {"result_msg", "성공"}});
    list.erase(1);
    EXPECT_EQ(list.result(0).kind, ResultKind::succeeded);
    EXPECT_EQ(list.result(1).cause, CheckCause::still_listed);
    // Rows changed in place keep their results.
    list.update_all({{{"serial_no", "C2"}}, {{"serial_no", "B2"}}});
    EXPECT_EQ(list.result(1).cause, CheckCause::still_listed);
    // A copy takes the value itself, not what its words would read back as.
    const RowResult two_steps = RowResult::succeeded({"첨부파일 없음 (#file2)", "입력 실패/스킵"});
    list.set_result(0, two_steps);
    list.duplicate(0);
    EXPECT_EQ(list.result(1), two_steps);
    EXPECT_NE(list.id_at(1), list.id_at(0));
    EXPECT_EQ(list.results().size(), 3u);

    // An import keeps the results of the serials the list held, the last row's of a serial.
    list.assign_keeping_results_by_serial({{{"serial_no", " B2 "}}, {{"serial_no", "C2"}}, {}});
    EXPECT_EQ(list.result(0).cause, CheckCause::still_listed);
    EXPECT_EQ(list.result(1), two_steps);
    EXPECT_EQ(list.result(2), RowResult{}) << "a row without a serial holds none";
}
