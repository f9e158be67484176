#include <algorithm>
#include <fstream>
#include <thread>

#include "browser/cdp.hpp"
#include "jobs/success_words.hpp"
#include "portal/pre_check.hpp"
#include "portal_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

std::string not_found(const std::string& serial) {
    return "실패: 시리얼 " + serial + " 항목(Start Work) 찾기 실패";
}

}  // namespace

class JobRun : public PortalFixture {
  protected:
    std::map<int, ReportedResult> results_by_row() const {
        std::map<int, ReportedResult> by_row;
        for (const auto& result : results()) {
            EXPECT_EQ(by_row.count(result.row_index), 0u)
                << "one result per row: " << result.row_index << " " << result.message;
            by_row.emplace(result.row_index, result);
        }
        return by_row;
    }

    // The lines a row logged, from its start to the next row's start or the check pass.
    std::vector<std::string> lines_of_row(int row_index) const {
        const std::string start = "[" + std::to_string(row_index + 1) + "] 작업 시작: ";
        const auto lines = log_lines();
        auto from = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.starts_with(start); });
        const auto to = std::find_if(from == lines.end() ? from : from + 1, lines.end(),
                                     [](const std::string& l) {
                                         return l.find("] 작업 시작: ") != std::string::npos ||
                                                l.starts_with("완료 확인 시작");
                                     });
        return {from, to};
    }
};

TEST_F(JobRun, ClosesEveryKindOfCardWithTheRowsValuesAndReportsEachRow) {
    site.set_list({3, ListLoading::more_button});
    site.add_call({.serial = "TV2640A001", .card = CardKind::dl});
    site.add_call(
        {.serial = "TV2640A002", .card = CardKind::tr, .start_work = StartWorkControl::button});
    site.add_call(
        {.serial = "TV3050B003", .card = CardKind::li, .start_work_place = StartWorkPlace::parent});
    site.add_call({.serial = "TV3050B004",
                   .card = CardKind::article,
                   .start_work = StartWorkControl::button,
                   .start_work_place = StartWorkPlace::parent});
    site.add_call({.serial = "TV4520C005", .option_values_only = true});
    site.add_call(
        {.serial = "TV9999Z006", .extra_text = "접수번호 20240312001", .card = CardKind::li});
    site.add_call({.serial = "TV7777X007"});
    site.add_call({.serial = "FILLER0008"});
    site.add_call({.serial = "FILLER0009"});
    site.add_call({.serial = "TV8888D010"});

    const auto pdf = work_dir / "보고서.pdf";
    std::ofstream(pdf) << "%PDF-1.4 test";
    log_in();

    const std::vector<JobRecord> rows = {
        {{"serial_no", "TV8888D010"}, {"confirmer", "박민수"}},
        {{"serial_no", "TV2640A001"},
         {"mov_time", "60"},
         {"arr_time", "12:00"},
         {"job_fin_time", "12:20"},
         {"c_meter", "1234"},
         {"b_meter", "5678"},
         {"c_code", "C01"},
         {"handle", "토너 교체"},
         {"file1", (work_dir / "없는파일.pdf").string()},
         {"file3", pdf.string()},
         {"confirmer", "김철수"}},
        {{"serial_no", " tv2640a002 "},
         {"use_auto_calc", false},
         {"pur_job_time", "45"},
         {"confirmer", "이영희"}},
        {{"serial_no", ""}},
        {{"serial_no", "TV3050B003"}, {"visit_type", "예방점검"}},
        {{"serial_no", "TV3050B004"}, {"confirmer", "최지우"}},
        {{"serial_no", "TV4520C005"}, {"confirmer", "정하나"}},
        {{"serial_no", "TV9999Z006"}},
        {{"serial_no", "TV7777X0"}},
        {{"serial_no", "NOPE0000"}},
    };
    automation->process_jobs(config(), run_rows(rows), control, kept);

    const auto by_row = results_by_row();
    ASSERT_EQ(by_row.size(), rows.size());
    for (int row : {0, 2, 4, 5, 6}) {
        EXPECT_TRUE(by_row.at(row).ok) << row << ": " << by_row.at(row).message;
        EXPECT_EQ(by_row.at(row).message, "성공");
    }
    const std::string missing_file = (work_dir / "없는파일.pdf").string();
    EXPECT_TRUE(by_row.at(1).ok);
    EXPECT_EQ(by_row.at(1).message,
              "성공 (확인 필요: 첨부파일 없음 (#file1): " + missing_file + ")")
        << "the row asked for an attachment it could not have";
    EXPECT_TRUE(logged("[2] 확인 필요: 첨부파일 없음 (#file1): " + missing_file));
    EXPECT_EQ(by_row.at(3).message, "실패: 시리얼 없음");
    EXPECT_EQ(by_row.at(7).message, not_found("TV9999Z006"))
        << "an li card with two serials is not it";
    EXPECT_EQ(by_row.at(8).message, not_found("TV7777X0"))
        << "a serial inside a longer run is not it";
    EXPECT_EQ(by_row.at(9).message, not_found("NOPE0000"));
    EXPECT_TRUE(logged("[4] 시리얼번호 없음 - 건너뜀"));
    EXPECT_TRUE(logged("시리얼 항목 찾음: TV8888D010 (스크롤 탐색 4회)")) << "three 더보기 presses";
    EXPECT_TRUE(logged("시리얼 항목 미발견: NOPE0000 (리스트 끝까지 스크롤)"));
    EXPECT_TRUE(logged("완료 확인 시작: 완료한 6건을 목록에서 확인"));
    EXPECT_TRUE(logged_starting("완료 확인 끝: 목록에 남은 0건 / 6건 ("));
    EXPECT_EQ(log_lines().back(), "전체 작업 처리 완료");

    const CallRecord first = site.call("TV2640A001");
    EXPECT_TRUE(first.completed);
    EXPECT_EQ(first.saves, 2);
    EXPECT_EQ(first.confirmer, "김철수");
    EXPECT_EQ(first.fields.at("mov_time"), "60");
    EXPECT_EQ(first.fields.at("arr_time"), "12:00");
    EXPECT_EQ(first.fields.at("job_fin_time"), "12:20");
    EXPECT_EQ(first.fields.at("pur_job_time"), "20") << "the portal's own calculation";
    EXPECT_EQ(first.fields.at("c_meter"), "1234");
    EXPECT_EQ(first.fields.at("b_meter"), "5678");
    EXPECT_EQ(first.fields.at("c_code"), "C01");
    EXPECT_EQ(first.fields.at("p_code"), "RAE020");
    EXPECT_EQ(first.fields.at("handle"), "토너 교체");
    EXPECT_EQ(first.fields.at("act_cat"), "기타");
    EXPECT_EQ(first.fields.at("vis_cat"), "비서비스");
    EXPECT_EQ(first.fields.at("vis_obj"), "미터확인");
    ASSERT_EQ(first.files.count("file3"), 1u);
    EXPECT_EQ(first.files.at("file3").name, "보고서.pdf");
    EXPECT_EQ(first.files.at("file3").size, 13u);
    EXPECT_EQ(first.files.count("file1"), 0u) << "a missing attachment is skipped";

    const CallRecord second = site.call("TV2640A002");
    EXPECT_TRUE(second.completed);
    EXPECT_EQ(second.fields.at("pur_job_time"), "45");
    EXPECT_EQ(second.confirmer, "이영희");

    const CallRecord preventive = site.call("TV3050B003");
    EXPECT_TRUE(preventive.completed) << "no confirmer: no signature, still completed";
    EXPECT_EQ(preventive.saves, 0);
    EXPECT_EQ(preventive.fields.at("act_cat"), "서비스");
    EXPECT_EQ(preventive.fields.at("vis_cat"), "계획방문");
    EXPECT_EQ(preventive.fields.at("vis_obj"), "예방점검");
    EXPECT_EQ(preventive.fields.at("p_code"), "RAS005");
    EXPECT_EQ(preventive.fields.at("handle"), "예방점검");

    EXPECT_TRUE(site.call("TV3050B004").completed);
    const CallRecord by_value = site.call("TV4520C005");
    EXPECT_TRUE(by_value.completed);
    EXPECT_EQ(by_value.fields.at("act_cat"), "기타");
    EXPECT_TRUE(logged("선택(value): select[name=\"act_cat\"] = 기타"));
    EXPECT_TRUE(site.call("TV8888D010").completed);
    for (const char* untouched : {"TV9999Z006", "TV7777X007", "FILLER0008"})
        EXPECT_FALSE(site.call(untouched).completed) << untouched;
}

TEST_F(JobRun, UnansweredSaveFailsTheRowWithWhatItTriedAndHiddenCompletionUsesTheScript) {
    site.add_call({.serial = "TV1111S001", .save_dialogs = 1});
    site.add_call({.serial = "TV2222C002", .complete_button_hidden = true});
    site.add_call({.serial = "TV3333H003", .save_button_hidden = true, .save_dialogs = 0});
    log_in();

    automation->process_jobs(config(),
                             run_rows({{{"serial_no", "TV1111S001"}, {"confirmer", "김철수"}},
                                       {{"serial_no", "TV2222C002"}},
                                       {{"serial_no", "TV3333H003"}, {"confirmer", "이영희"}}}),
                             control, kept);

    const auto by_row = results_by_row();
    ASSERT_EQ(by_row.size(), 3u);
    const std::string& failure = by_row.at(0).message;
    EXPECT_EQ(
        failure.rfind(
            "실패: 확인(저장) 2회차 클릭 후 알림창이 뜨지 않음 / btn_submit 전체=1 visible=1, "
            "버튼텍스트='확인', disabled=false, btnRect={",
            0),
        0u)
        << failure;
    EXPECT_EQ(failure.find("버튼 탐색"), std::string::npos)
        << "the first rung clicked: nothing to add to the diagnostics";
    const CallRecord saved_once = site.call("TV1111S001");
    EXPECT_EQ(saved_once.saves, 2) << "the first save is not undone";
    EXPECT_FALSE(saved_once.completed);

    EXPECT_EQ(by_row.at(1).message, "성공");
    EXPECT_TRUE(site.call("TV2222C002").completed);
    EXPECT_TRUE(logged("완료 버튼 클릭 시도: #btn_close"));
    EXPECT_TRUE(logged("완료 버튼 클릭 시도: JS fallback"));
    EXPECT_TRUE(logged("완료 버튼 클릭 완료: JS fallback"));

    // A hidden save button that the script clicked in vain: the error names every rung it tried.
    const std::string& hidden = by_row.at(2).message;
    EXPECT_EQ(hidden.rfind("실패: 확인(저장) 1회차 클릭 후 알림창이 뜨지 않음 / btn_submit 전체=1 "
                           "visible=0, ",
                           0),
              0u)
        << hidden;
    const size_t rungs = hidden.find(" / 버튼 탐색: div.tail_btn button#btn_submit:visible 실패(");
    ASSERT_NE(rungs, std::string::npos) << hidden;
    EXPECT_LT(hidden.find("signRect="), rungs) << "the rungs follow the page's diagnostics";
    size_t misses = 0;
    for (size_t at = hidden.find(" 실패(", rungs); at != std::string::npos;
         at = hidden.find(" 실패(", at + 1))
        ++misses;
    EXPECT_EQ(misses, 8u) << hidden;
    EXPECT_TRUE(hidden.ends_with("#btn_submit 실패(element is not visible); JS fallback 성공"))
        << hidden;
    EXPECT_EQ(site.call("TV3333H003").saves, 1) << "the script's click reached the portal";
}

TEST_F(JobRun, ARowIsAPlainSuccessOnlyWhenTheCallLeftTheListAndEveryRequestedStepTook) {
    // One card a page: the check after the run must press "더보기" to see the call left open.
    site.set_list({.page_size = 1, .loading = ListLoading::more_button});
    site.add_call({.serial = "TV1000P001"});
    site.add_call({.serial = "TV9000N009"});
    site.add_call({.serial = "TV2000L002", .complete_leaves_open = true});
    site.add_call({.serial = "TV3000M003"});
    log_in();
    const std::string missing_file = (work_dir / "없음.pdf").string();
    const std::string missing_too = (work_dir / "없음2.pdf").string();
    const RunEnd end = automation->process_jobs(
        config(),
        run_rows({{{"serial_no", "TV1000P001"}},
                  {{"serial_no", "tv2000l002"}},
                  {{"serial_no", "TV3000M003"}, {"file1", missing_too}, {"file2", missing_file}}}),
        control, kept);

    EXPECT_EQ(end, RunEnd::finished);
    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 3u);
    EXPECT_EQ(by_row.at(0).message, "성공");
    EXPECT_TRUE(by_row.at(0).ok);
    EXPECT_EQ(by_row.at(1).message, "확인 필요: 완료 후에도 목록에 남아 있음");
    EXPECT_FALSE(by_row.at(1).ok);
    EXPECT_EQ(site.call("TV2000L002").completions, 1) << "the portal answered the completion";
    EXPECT_EQ(by_row.at(2).message,
              "성공 (확인 필요: 첨부파일 없음 (#file1): " + missing_too + " 외 1건)");
    EXPECT_TRUE(by_row.at(2).ok);
    EXPECT_TRUE(site.call("TV3000M003").completed);

    EXPECT_TRUE(logged("[3] 확인 필요: 첨부파일 없음 (#file1): " + missing_too));
    EXPECT_TRUE(logged("[3] 확인 필요: 첨부파일 없음 (#file2): " + missing_file));
    EXPECT_TRUE(logged("[2] 확인 필요: 완료 후에도 목록에 남아 있음 (tv2000l002)"));
    EXPECT_TRUE(logged_starting("완료 확인 끝: 목록에 남은 1건 / 3건 ("));
    const auto lines = log_lines();
    const auto check =
        std::find(lines.begin(), lines.end(), "완료 확인 시작: 완료한 3건을 목록에서 확인");
    ASSERT_NE(check, lines.end());
    EXPECT_EQ(std::count(check, lines.end(), "리스트 더보기 클릭"), 1)
        << "the list is loaded once, to its end, for every row at once";
    EXPECT_EQ(std::count_if(
                  check, lines.end(),
                  [](const std::string& line) { return line.starts_with("My Call List 이동"); }),
              1);
}

// A row ends on what the portal answered, and a call is completed only with the report the row
// asked for: a save counts as stored only in the portal's success words (or the technician's), a
// save refused on its way is pressed again and one refused in words is not, a refused completion
// fails the row, one never answered or answered in other words is left to the list, every field
// is read back before the first save, a call the portal will not open ends on its words, a layer
// over the form is closed or fails its row alone, a slow form is filled whole once it is there
// and one that does not come is tried again, and the rows after a fault start afresh and succeed.
TEST_F(JobRun, EachRowEndsOnThePortalsAnswer) {
    struct Fault {
        CallSetup call;
        ResultKind kind;
        const char* result;
        int saves;
        int saves_stored;
        int completions;
        bool completed;
        int form_opens;
        // The start of a line the row logs; none: nothing asked.
        const char* line;
    };
    const Fault faults[] = {
        // Refused on its way, every time: pressed again twice, then the row fails.
        {{.serial = "TV1000F001", .save_status = 503, .error_box = true},
         ResultKind::failed,
         "실패: 저장 실패 (포털: HTTP 503 · 저장 중 오류가 발생했습니다. 잠시 후 다시 시도해 "
         "주세요.)",
         3,
         0,
         0,
         false,
         1,
         "[1] 저장 다시 시도 (2/2): HTTP 503 · 저장 중 오류가 발생했습니다."},
        {{.serial = "TV2000F002", .complete_status = 500, .error_box = true},
         ResultKind::failed,
         "실패: 완료 처리 실패 (포털: HTTP 500 · 완료 처리 중 오류가 발생했습니다.)",
         2,
         2,
         1,
         false,
         1,
         nullptr},
        // Never answered: the list decides, the call still open on it ...
        {{.serial = "TV3000F003", .complete_hangs = true},
         ResultKind::to_check,
         "확인 필요: 완료 후에도 목록에 남아 있음",
         2,
         2,
         1,
         false,
         1,
         "[3] 확인 필요: 완료 버튼을 누른 뒤 응답 없음"},
        // ... or gone from it.
        {{.serial = "TV3100F031", .complete_hangs_after_closing = true},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         1,
         "[4] 성공 (목록에서 사라짐: TV3100F031)"},
        // A refusal without a word from the page: the request's status says it.
        {{.serial = "TV4000F004", .save_status = 500},
         ResultKind::failed,
         "실패: 저장 실패 (포털: HTTP 500)",
         3,
         0,
         0,
         false,
         1,
         nullptr},
        {{.serial = "TV5000F005", .notice_layer = true},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         1,
         "[6] 화면을 가린 창 닫음: 공지사항 (닫기)"},
        {{.serial = "TV6000F006", .stuck_layer = true},
         ResultKind::failed,
         "실패: 화면을 가린 창을 닫지 못함 (시스템 점검 안내)",
         0,
         0,
         0,
         false,
         1,
         nullptr},
        // Slow, within the page's time limit but longer than a field's own wait: waited for,
        // never half filled.
        {{.serial = "TV7000F007", .form_delay_ms = 4000},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         1,
         nullptr},
        // Slower than the time limit (the fixture's five seconds): tried again from the list.
        {{.serial = "TV8000F008", .form_delay_ms = 8000},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         2,
         "[9] 포털 응답 없음 (작업 화면이 5초 안에 열리지 않음): 10초 후 다시 시도 (1/2)"},
        // Refused in words, with HTTP 200: the portal's decision, never pressed again.
        {{.serial = "TV1100W011",
          .save_refusal_words = "필수 입력 항목(도착 시간)이 누락되었습니다."},
         ResultKind::failed,
         "실패: 저장 실패 (포털: 필수 입력 항목(도착 시간)이 누락되었습니다.)",
         1,
         0,
         0,
         false,
         1,
         nullptr},
        // Stored, in words nobody told the run: not taken as a save.
        {{.serial = "TV1200W012", .save_alert = "접수 내용이 반영되었습니다"},
         ResultKind::failed,
         "실패: 저장 확인 못 함 (포털: 접수 내용이 반영되었습니다)",
         1,
         1,
         0,
         false,
         1,
         nullptr},
        // The same kind of words, taught by the technician: a save.
        {{.serial = "TV1300W013", .save_alert = "작업 내역이 등재됨"},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         1,
         nullptr},
        // A completion answered in other words: the list settles it.
        {{.serial = "TV1400W014", .complete_alert = "요청을 접수했습니다"},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         1,
         "[13] 확인 필요: 완료 응답 확인 못 함 (포털: 요청을 접수했습니다)"},
        // A passing fault on a save costs no row.
        {{.serial = "TV1500P015", .error_box = true, .save_fails_once = PassingFault::status_503},
         ResultKind::succeeded,
         "성공",
         3,
         2,
         1,
         true,
         1,
         "[14] 저장 다시 시도 (1/2): HTTP 503"},
        {{.serial = "TV1600P016", .save_fails_once = PassingFault::reset},
         ResultKind::succeeded,
         "성공",
         3,
         2,
         1,
         true,
         1,
         "[15] 저장 다시 시도 (1/2): net::"},
        // The last reading kept hidden under the meter's own name: the shown one is filled.
        {{.serial = "TV1700R017", .shadow_input = "c_meter"},
         ResultKind::succeeded,
         "성공",
         2,
         2,
         1,
         true,
         1,
         nullptr},
        // What the row asked cannot be entered: nothing saved, nothing completed.
        {{.serial = "TV1800R018", .renamed_field = "arr_time", .renamed_to = "arr_tm"},
         ResultKind::failed,
         "실패: 입력 확인 실패 (작업시작: 입력란 없음)",
         0,
         0,
         0,
         false,
         1,
         nullptr},
        {{.serial = "TV1900R019", .missing_option = "비서비스"},
         ResultKind::failed,
         "실패: 입력 확인 실패 (방문구분: 선택지 '비서비스' 없음)",
         0,
         0,
         0,
         false,
         1,
         nullptr},
        // Handled already, in a box on "Start Work" or on the page it leads to: never searched
        // again.
        {{.serial = "TV2100H021", .already_handled = AlreadyHandled::box},
         ResultKind::failed,
         "실패: 포털: 이미 처리된 접수입니다",
         0,
         0,
         0,
         false,
         0,
         nullptr},
        {{.serial = "TV2200H022", .already_handled = AlreadyHandled::page},
         ResultKind::failed,
         "실패: 포털: 이미 처리된 접수입니다",
         0,
         0,
         0,
         false,
         1,
         nullptr},
        {{.serial = "TV9000F009"}, ResultKind::succeeded, "성공", 2, 2, 1, true, 1, nullptr},
    };
    const JobRecord asked = {{"mov_time", "30"},  {"arr_time", "10:00"}, {"job_fin_time", "10:40"},
                             {"c_meter", "1234"}, {"b_meter", "5678"},   {"confirmer", "김철수"}};
    std::vector<JobRecord> rows;
    for (const Fault& fault : faults) {
        site.add_call(fault.call);
        rows.push_back(asked);
        rows.back()["serial_no"] = fault.call.serial;
    }
    ConfigRecord settings = config();
    set_success_words(settings, {.save = {"내역이 등재됨"}, .completion = {}});
    log_in(settings);

    automation->process_jobs(settings, run_rows(rows), control, kept);

    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), std::size(faults));
    for (std::size_t i = 0; i < std::size(faults); ++i) {
        const Fault& fault = faults[i];
        SCOPED_TRACE(fault.call.serial);
        const ReportedResult& reported = by_row.at(static_cast<int>(i));
        EXPECT_EQ(reported.result.kind, fault.kind);
        EXPECT_EQ(reported.message, fault.result);
        CallRecord call = site.call(fault.call.serial);
        EXPECT_EQ(call.saves, fault.saves);
        EXPECT_EQ(call.saves_stored, fault.saves_stored);
        EXPECT_EQ(call.completions, fault.completions);
        EXPECT_EQ(call.completed, fault.completed);
        EXPECT_EQ(call.form_opens, fault.form_opens);
        if (fault.line) {
            EXPECT_TRUE(logged_starting(fault.line)) << fault.line;
        }
        // A call completed holds the report the row asked for, every field of it.
        if (call.completed) {
            EXPECT_EQ(call.saves_stored, 2) << "never completed without its report";
            for (const char* key : {"mov_time", "arr_time", "job_fin_time", "c_meter", "b_meter"})
                EXPECT_EQ(call.fields[key], asked[key].get<std::string>()) << key;
        }
        const auto lines = lines_of_row(static_cast<int>(i));
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("입력 실패/스킵"); }),
            fault.call.renamed_field.empty() ? 0 : 1);
    }
    EXPECT_EQ(by_row.at(10).result.unplaced, AnsweredPress::save);
    EXPECT_EQ(site.repeated_completions(), 0);
}

// Each press reaches the portal once, by the first rung that can take it, by the script only
// where no rung can, and never through what covers the button.
TEST_F(JobRun, APressIsSentOnceByTheFirstRungThatCanTakeItAndNeverThroughACover) {
    constexpr const char* first_rung = "div.tail_btn button#btn_close:visible";
    struct Case {
        CallSetup call;
        bool confirmer;
        int saves;
        int completions;
        // The rung whose press the completion's log names; none: nothing pressed it.
        std::optional<std::string> pressed_by;
    };
    const std::vector<Case> cases = {
        // The saves go through the ladder's end to the script, and so does the completion.
        {{.serial = "TV1000H001", .save_button_hidden = true, .complete_button_hidden = true},
         true,
         2,
         1,
         "JS fallback"},
        // A veil over the bar that no control or key lifts: neither a rung nor a script presses
        // through it.
        {{.serial = "TV2000C002", .buttons_covered = true}, false, 0, 0, std::nullopt},
        // The page is busy with the press for longer than the click's limit: pressed once.
        {{.serial = "TV3000B003", .complete_busy_ms = 12000}, false, 0, 1, first_rung},
    };
    std::vector<JobRecord> rows;
    for (const Case& c : cases) {
        site.add_call(c.call);
        rows.push_back({{"serial_no", c.call.serial}});
        if (c.confirmer) rows.back()["confirmer"] = "김철수";
    }
    log_in();
    automation->process_jobs(config(), run_rows(rows), control, kept);

    const auto by_row = results_by_row();
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.call.serial);
        const CallRecord record = site.call(c.call.serial);
        EXPECT_EQ(record.saves, c.saves);
        EXPECT_EQ(record.completions, c.completions);
        EXPECT_EQ(record.repeated_completions, 0);
        const auto lines = lines_of_row(static_cast<int>(row));
        const auto tried = [&](const std::string& line) {
            return std::count(lines.begin(), lines.end(), line);
        };
        const auto rungs_tried = std::count_if(
            lines.begin(), lines.end(),
            [](const std::string& l) { return l.starts_with("완료 버튼 클릭 시도: "); });
        if (!c.pressed_by) {
            EXPECT_EQ(by_row.at(static_cast<int>(row)).message,
                      "실패: 화면을 가린 창을 닫지 못함 (div.tail_btn)");
            EXPECT_EQ(rungs_tried, 0) << "nothing is pressed under a cover, nor by a script";
            continue;
        }
        EXPECT_EQ(tried("완료 버튼 클릭 완료: " + *c.pressed_by), 1);
        // Each rung is named once, up to the one that pressed: all eight where none could.
        const bool every_rung = *c.pressed_by == "JS fallback";
        EXPECT_EQ(tried(std::string("완료 버튼 클릭 시도: ") + first_rung), 1);
        EXPECT_EQ(tried("완료 버튼 클릭 시도: #btn_close"), every_rung ? 1 : 0);
        EXPECT_EQ(rungs_tried, every_rung ? 9 : 1);
    }
}

// A row taken again whose completion may have gone through keeps its mark when the list no longer
// offers its call; any other row whose call is gone fails as before.
TEST_F(JobRun, ARowTakenAgainKeepsItsMarkWhenItsCallIsGone) {
    site.add_call({.serial = "TV9000K009"});
    std::vector<RunRow> rows =
        run_rows({{{"serial_no", "TV1000G001"}}, {{"serial_no", "TV2000G002"}}});
    rows[0].earlier = RowResult::to_check(CheckCause::run_interrupted);
    rows[1].earlier = RowResult::failed("시리얼 TV2000G002 항목(Start Work) 찾기 실패");
    log_in();

    automation->process_jobs(config(), rows, control, kept);

    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 2u);
    EXPECT_EQ(by_row.at(0).result.kind, ResultKind::to_check);
    EXPECT_EQ(by_row.at(0).result.cause, CheckCause::run_interrupted);
    EXPECT_EQ(by_row.at(0).message,
              "확인 필요: 지난 실행이 이 행에서 중단됨 · 목록에 없음 (이미 완료되었을 수 있음)");
    EXPECT_EQ(by_row.at(1).message, "실패: 시리얼 TV2000G002 항목(Start Work) 찾기 실패");
}

// A success an earlier run could not look up is settled by the next look at the list, a run's or
// a pre-check's: gone from it, a success; still on it, a row to check.
TEST_F(JobRun, AnEarlierSuccessNotLookedUpIsSettledByTheNextLookAtTheList) {
    site.add_call({.serial = "TV2000U002"});
    site.add_call({.serial = "TV3000U003"});
    JobList table;
    for (const char* serial : {"TV1000U001", "TV2000U002"}) {
        table.push_back(normalize_job({{"serial_no", serial}}));
        table.set_result(table.size() - 1, RowResult::completion_unchecked());
    }
    const std::vector<RunRow> earlier = rows_to_settle_of(table, {0, 1});
    log_in();
    const auto messages_from = [&](std::size_t first) {
        std::vector<std::string> messages;
        const auto reported = results();
        for (std::size_t i = first; i < reported.size(); ++i)
            messages.push_back(reported[i].message);
        return messages;
    };

    automation->process_jobs(config(), run_rows({{{"serial_no", "TV3000U003"}}}), control, kept,
                             earlier);
    EXPECT_TRUE(
        logged("완료 확인 시작: 완료한 1건과 지난 실행에서 완료 확인 못 한 2건을 목록에서 확인"));
    EXPECT_TRUE(logged("[표 1행] 성공 (목록에서 사라짐: TV1000U001)"));
    EXPECT_EQ(messages_from(0), (std::vector<std::string>{
                                    "성공", "성공", "확인 필요: 완료 후에도 목록에 남아 있음"}));

    RunControl pre_check_control;
    const std::size_t before = results().size();
    EXPECT_EQ(automation->pre_check(config(), {}, pre_check_control, kept, earlier),
              RunEnd::finished);
    EXPECT_EQ(messages_from(before),
              (std::vector<std::string>{"성공", "확인 필요: 완료 후에도 목록에 남아 있음"}));
    EXPECT_EQ(site.call("TV2000U002").completions, 0) << "settling changes nothing on the portal";
}

// A stop pressed while the check pass or the pre-check reads a long list ends the reading before
// its next page: the completed row is left unchecked, the pre-checked rows as they were.
TEST_F(JobRun, StopIsHeardWhileTheListIsRead) {
    site.set_list({.page_size = 1, .loading = ListLoading::more_button});
    for (int i = 1; i <= 8; ++i)
        site.add_call({.serial = "TV" + std::to_string(1000 * i) + "L00" + std::to_string(i)});
    log_in();
    const auto stop_on = [](RunControl& stop, const std::function<bool()>& reading) {
        return std::jthread([&stop, reading] {
            if (reading()) stop.request_stop();
        });
    };
    const auto more_clicks_since = [&](const std::string& start) {
        const auto lines = log_lines();
        const auto from = std::find(lines.begin(), lines.end(), start);
        return std::count(from, lines.end(), "리스트 더보기 클릭");
    };

    {
        auto stopper = stop_on(control, [&] { return wait_for_line("완료 확인 시작"); });
        automation->process_jobs(config(), run_rows({{{"serial_no", "TV1000L001"}}}), control,
                                 kept);
    }
    EXPECT_EQ(latest_results().at(0).message, "성공 (확인 필요: 완료 확인 못 함)");
    EXPECT_TRUE(logged("완료 확인 못 함: 중지: 목록을 끝까지 읽기 전에 멈춤"));
    EXPECT_LE(more_clicks_since("완료 확인 시작: 완료한 1건을 목록에서 확인"), 1);

    const std::size_t reported_by_the_run = results().size();
    RunControl pre_check_control;
    RunEnd end{};
    {
        auto stopper = stop_on(pre_check_control, [&] { return wait_for_line("사전 점검 시작"); });
        const std::vector<RunRow> taken =
            run_rows({{{"serial_no", "TV2000L002"}}, {{"serial_no", "TV9999X999"}}});
        const std::vector<RowToCheck> rows = {{taken[0], {}}, {taken[1], {}}};
        end = automation->pre_check(config(), rows, pre_check_control, kept);
    }
    EXPECT_EQ(end, RunEnd::stopped);
    EXPECT_TRUE(
        logged("사전 점검 중지: 목록을 끝까지 읽기 전에 멈춤 (점검하지 않은 2건은 그대로)"));
    EXPECT_EQ(results().size(), reported_by_the_run) << "no pre-check row reported";
    EXPECT_LE(more_clicks_since("사전 점검 시작: 2건 (포털에서 아무것도 바꾸지 않음)"), 1);
}
