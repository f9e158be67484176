/*
 * Tests the commands that change many job rows at once: spreading work time, setting the
 * confirmer, forcing a visit type and filling in a default attachment. Each command takes a list
 * of rows and returns a result holding the changed list, from which a log line can be made, so the
 * tests compare result.jobs with the list they passed in. Rows without a serial number must come
 * back unchanged. Input a command cannot accept is reported as a Refusal, whose kind, title and
 * text are all checked.
 */
#include "jobs/bulk_changes.hpp"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"

using namespace tavno;

namespace {

// Rows go through normalize_job so that they hold all the default members, as the commands would
// meet them; an empty serial makes a row that is not a target.
std::vector<JobRecord> rows_with_serials(std::initializer_list<const char*> serials) {
    std::vector<JobRecord> jobs;
    for (const char* serial : serials) jobs.push_back(normalize_job({{"serial_no", serial}}));
    return jobs;
}

// The Refusal handler stands first so that a refusal is reported as such and its text is never
// taken for that of a plain runtime_error.
std::string runtime_error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const Refusal&) {
        return "unexpected refusal";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Passes only if the action throws a Refusal with exactly this kind, title and text. Returning
// normally is recorded as a failure, and other exceptions go through to the test framework.
template <typename Action>
void expect_refused(Action action, Refusal::Kind kind, const std::string& title,
                    const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "expected the command to be refused with " << title;
    } catch (const Refusal& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.title(), title);
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// The four time texts of one row, kept as strings so that the exact spelling is compared, such as
// 07:05 and not 7:05.
struct Period {
    std::string mov, arr, fin, pur;
    bool operator==(const Period&) const = default;
};

// GoogleTest uses this operator to print the periods when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Period& p) {
    return out << p.mov << " " << p.arr << "-" << p.fin << " " << p.pur;
}

// Rows that were never timed are left out, so the expected lists name only the targets. The
// contains check must come first, because reading a missing key of a const JSON object with [] is
// undefined.
std::vector<Period> periods_of(const std::vector<JobRecord>& jobs) {
    std::vector<Period> periods;
    for (const auto& job : jobs)
        if (job.contains("arr_time") && job["arr_time"] != "")
            periods.push_back(
                {job["mov_time"], job["arr_time"], job["job_fin_time"], job["pur_job_time"]});
    return periods;
}

}  // namespace

TEST(TimeOfDay, ReadsOneOrTwoHourDigitsAndRefusesTheRest) {
    // 7 * 60 + 5 = 425; one or two hour digits give the same result, and surrounding blanks are
    // ignored.
    EXPECT_EQ(parse_hhmm_to_minutes("7:05"), 425);
    EXPECT_EQ(parse_hhmm_to_minutes("07:05"), 425);
    EXPECT_EQ(parse_hhmm_to_minutes(" 23:59\t"), 1439);
    EXPECT_EQ(parse_hhmm_to_minutes("0:00"), 0);

    // The first six fail on their form and the last two on their range, each with its own message.
    // The message repeats the input untrimmed, which is why the first one has two spaces before
    // 7:5.
    const std::pair<const char*, const char*> refused[] = {
        {" 7:5", "시간 형식 오류:  7:5 (예: 12:00)"},
        {"", "시간 형식 오류:  (예: 12:00)"},
        {"123:00", "시간 형식 오류: 123:00 (예: 12:00)"},
        {"12:000", "시간 형식 오류: 12:000 (예: 12:00)"},
        {"１２:００", "시간 형식 오류: １２:００ (예: 12:00)"},
        {"-1:00", "시간 형식 오류: -1:00 (예: 12:00)"},
        {"24:00", "시간 범위 오류: 24:00"},
        {"12:60", "시간 범위 오류: 12:60"},
    };
    for (const auto& [input, message] : refused)
        EXPECT_EQ(runtime_error_text([&] { parse_hhmm_to_minutes(input); }), message) << input;
}

TEST(TimeOfDay, WritingWrapsIntoOneDay) {
    EXPECT_EQ(minutes_to_hhmm(0), "00:00");
    EXPECT_EQ(minutes_to_hhmm(425), "07:05");
    // 1500 - 1440 = 60 gives 01:00, and -30 + 1440 = 1410 gives 23:30. A plain % would leave the
    // negative value negative.
    EXPECT_EQ(minutes_to_hhmm(1500), "01:00");
    EXPECT_EQ(minutes_to_hhmm(-30), "23:30");
    EXPECT_EQ(minutes_to_hhmm(-1440 * 3), "00:00");
}

TEST(TimeDistribution, ConsecutivePeriodsSkipRowsWithoutSerial) {
    std::vector<JobRecord> jobs = rows_with_serials({"AAA11111", "", "BBB22222", "CCC33333"});
    jobs[1] = {{"serial_no", "  "}, {"note", 1}};  // never normalized, never timed
    // The empty fourth field means that the total is taken from the span: 12:00 to 13:00 is 60
    // minutes, 20 for each of the three targets. The travel time of 60 goes to the first target
    // only; the others get 0.
    const auto result = distribute_work_times(jobs, {"12:00", "13:00", "60", ""}, "");

    EXPECT_EQ(periods_of(result.jobs), (std::vector<Period>{{"60", "12:00", "12:20", "20"},
                                                            {"0", "12:20", "12:40", "20"},
                                                            {"0", "12:40", "13:00", "20"}}));
    EXPECT_EQ(result.jobs[1], jobs[1]);
    EXPECT_EQ(
        time_distribution_log_line(result),
        "일괄 시간 분배 완료: 대상 3대 / 이동시간 첫 행 60분 / 작업총 60분 (기본 20분, 마지막 "
        "+0분)");
}

TEST(TimeDistribution, TotalsRemaindersAndMidnight) {
    struct Case {
        const char* what;
        TimeDistributionInput input;
        int targets;
        std::vector<Period> expected;
    };
    // Shares are whole minutes: 50 over 3 rows is 16 each, and the last row takes 16 + 2 = 18. An
    // end earlier than the start counts as the next day, so 23:30 to 0:30 is 60 minutes, while
    // equal times give 0 and not a full day. A given total overrides the span: 3000 over 2 rows is
    // 1500 each, and 12:00 plus 1500 minutes is written as 13:00.
    const Case cases[] = {
        {"remainder goes to the last row",
         {"12:00", "13:00", "60", "50"},
         3,
         {{"60", "12:00", "12:16", "16"},
          {"0", "12:16", "12:32", "16"},
          {"0", "12:32", "12:50", "18"}}},
        {"span across midnight",
         {"23:30", "0:30", "", ""},
         2,
         {{"0", "23:30", "00:00", "30"}, {"0", "00:00", "00:30", "30"}}},
        {"start equal to end",
         {"9:15", "09:15", "15", " "},
         2,
         {{"15", "09:15", "09:15", "0"}, {"0", "09:15", "09:15", "0"}}},
        {"total of zero", {"10:00", "11:00", "0", "0"}, 1, {{"0", "10:00", "10:00", "0"}}},
        {"total over a day",
         {"12:00", "13:00", "5", "3000"},
         2,
         {{"5", "12:00", "13:00", "1500"}, {"0", "13:00", "14:00", "1500"}}},
    };
    for (const auto& c : cases) {
        std::vector<JobRecord> jobs = rows_with_serials({"AAA11111", "BBB22222", "CCC33333"});
        // Cuts the three prepared rows down to the number the case needs, so targets must not
        // exceed 3; further elements would not be normalized rows.
        jobs.resize(c.targets);
        const auto result = distribute_work_times(jobs, c.input, "");
        EXPECT_EQ(periods_of(result.jobs), c.expected) << c.what;
    }
}

TEST(TimeDistribution, RefusesBadInputsInOrder) {
    const std::vector<JobRecord> jobs = rows_with_serials({"AAA11111"});
    // The second entry is wrong in all four fields, yet the message is about the start time, which
    // must therefore be read first.
    const std::pair<TimeDistributionInput, const char*> refused[] = {
        {{"12:00", "24:00", "10", "30"}, "시간 범위 오류: 24:00"},
        {{"7:5", "24:00", "x", "x"}, "시간 형식 오류: 7:5 (예: 12:00)"},
        {{"12:00", "13:00", "-1", ""}, "분 값은 0 이상이어야 합니다."},
        {{"12:00", "13:00", "10", "-10"}, "분 값은 0 이상이어야 합니다."},
    };
    for (const auto& [input, message] : refused)
        expect_refused([&] { distribute_work_times(jobs, input, ""); }, Refusal::Kind::error,
                       "입력 오류", message);

    // Numbers that do not read fail with the number reader's own description.
    for (const TimeDistributionInput& input : {TimeDistributionInput{"12:00", "13:00", " ", ""},
                                               TimeDistributionInput{"12:00", "13:00", "", "1.5"}})
        try {
            // The wording belongs to the number reader, so only the title and a non-empty text are
            // checked. A blank travel time is refused here, although an empty one counts as 0 in
            // the cases above.
            distribute_work_times(jobs, input, "");
            ADD_FAILURE() << "a number that does not read was taken";
        } catch (const Refusal& e) {
            EXPECT_EQ(e.title(), "입력 오류");
            EXPECT_STRNE(e.what(), "");
        }
}

TEST(TimeDistribution, WithoutTargetsWarnsBeforeReadingInputs) {
    const std::vector<JobRecord> jobs = {normalize_job({{"serial_no", " "}})};
    expect_refused(
        [&] {
            // All the times are unreadable, so getting the missing-target warning shows that the
            // rows are checked before the inputs.
            distribute_work_times(jobs, {"bad", "bad", "", ""}, "");
        },
        Refusal::Kind::warning, "대상 없음", "시리얼번호가 있는 작업 행이 없습니다.");
}

TEST(BatchConfirmer, TrimmedNameReachesRowsWithSerialOnly) {
    std::vector<JobRecord> jobs = rows_with_serials({"AAA11111", "BBB22222"});
    jobs.insert(jobs.begin() + 1, JobRecord{{"serial_no", ""}, {"confirmer", "그대로"}});
    // The third argument is the default attachment: it lands in file3 of the target rows, whose
    // file3 was blank.
    const auto result = set_confirmer_on_targets(jobs, "  김철수 ", "/pdf/a.pdf");
    EXPECT_EQ(result.jobs[0]["confirmer"], "김철수");
    EXPECT_EQ(result.jobs[0]["file3"], "/pdf/a.pdf");
    EXPECT_EQ(result.jobs[1], jobs[1]);
    EXPECT_EQ(result.jobs[2]["confirmer"], "김철수");
    EXPECT_EQ(confirmer_log_line(result), "확인자 전체 적용: '김철수' (2건)");

    // An empty name is accepted and clears the confirmer.
    EXPECT_EQ(set_confirmer_on_targets(result.jobs, "", "").jobs[0]["confirmer"], "");
    // A list that has rows but no targets is no refusal, it just updates 0 rows; only an empty
    // list is refused.
    EXPECT_EQ(set_confirmer_on_targets({JobRecord{{"serial_no", ""}}}, "김", "").updated, 0);
    expect_refused([] { set_confirmer_on_targets({}, "김", ""); }, Refusal::Kind::warning,
                   "작업 없음", "작업 목록이 비어 있습니다.");
}

TEST(BulkVisitType, ForcesThePresetOverTheUsersOwnTexts) {
    std::vector<JobRecord> jobs = {
        normalize_job({{"serial_no", "AAA11111"}, {"handle", "토너 교체"}, {"act_cat", "기타2"}}),
        JobRecord{{"serial_no", ""}, {"handle", "토너 교체"}}};
    // Unlike plain normalizing, forcing replaces the user's own handle and act_cat.
    const auto result = force_visit_type_on_targets(jobs, "예방점검", "");
    const JobRecord& job = result.jobs[0];
    EXPECT_EQ(job["visit_type"], "예방점검");
    EXPECT_EQ(job["act_cat"], "서비스");
    EXPECT_EQ(job["vis_cat"], "계획방문");
    EXPECT_EQ(job["vis_obj"], "예방점검");
    EXPECT_EQ(job["p_code"], "RAS005");
    EXPECT_EQ(job["handle"], "예방점검");
    EXPECT_EQ(result.jobs[1], jobs[1]);
    EXPECT_EQ(visit_type_log_line(result), "방문목적 전체 적용: 예방점검 (1건)");

    // The handle text has a space that the visit type name lacks, so the two are not
    // interchangeable.
    EXPECT_EQ(force_visit_type_on_targets(result.jobs, "미터확인", "").jobs[0]["handle"],
              "미터 확인");
    // The list is empty in both calls, so the different refusals show that the visit type is
    // checked before the rows.
    expect_refused([] { force_visit_type_on_targets({}, "정기점검", ""); }, Refusal::Kind::error,
                   "방문목적 오류", "지원하지 않는 방문목적입니다: 정기점검");
    expect_refused([] { force_visit_type_on_targets({}, "미터확인", ""); }, Refusal::Kind::warning,
                   "작업 없음", "작업 목록이 비어 있습니다.");
}

TEST(DefaultFile3, FillsOnlyBlankAttachmentsOfRowsWithSerial) {
    std::vector<JobRecord> jobs = rows_with_serials({"AAA11111", "BBB22222"});
    jobs[1]["file3"] = "/mine.pdf";
    jobs.push_back(JobRecord{{"serial_no", ""}});
    // Not const, because a row is added to this result further down before it goes through a
    // second fill.
    auto first = fill_blank_file3(jobs, "/docs/보고서 1.pdf");
    EXPECT_EQ(first.jobs[0]["file3"], "/docs/보고서 1.pdf");
    EXPECT_EQ(first.jobs[1]["file3"], "/mine.pdf");
    EXPECT_EQ(first.jobs[2], jobs[2]);
    EXPECT_EQ(default_file3_log_line(first),
              "첨부파일3 기본 PDF 선택: 보고서 1.pdf / 빈 file3 자동반영 1건");

    // A later choice fills only what is still blank; the earlier default stays.
    first.jobs.push_back(normalize_job({{"serial_no", "CCC33333"}, {"file3", " "}}));
    const auto second = fill_blank_file3(first.jobs, "/docs/new.pdf");
    // The default from the first call is now an ordinary value, so it is kept. Only the added row,
    // whose file3 is a single space, counts as blank, hence one update.
    EXPECT_EQ(second.jobs[0]["file3"], "/docs/보고서 1.pdf");
    EXPECT_EQ(second.jobs[3]["file3"], "/docs/new.pdf");
    EXPECT_EQ(second.updated, 1);
}
