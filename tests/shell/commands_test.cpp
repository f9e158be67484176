/*
 * Presses the app's buttons in a window built by the fixture and checks what a user would see:
 * table cells, saved job records, boxes and log lines. Dialogs are scripted through prompts, so an
 * answer has to be queued before the click that asks for it. File pickers take their paths from
 * the same script but leave no entry in boxes, which gathers messages and questions until a test
 * clears it. Log lines are queued, so tests call pump_now or wait before looking for one.
 */
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "importers/sheet_reader.hpp"
#include "shell/settings_panel.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

const std::filesystem::path kFixtures = TAVNO_IMPORTER_FIXTURES;

}  // namespace

using Commands = AppFixture;

// The window from 23:30 to 00:30 crosses midnight and is 60 minutes long. Only two of the three
// rows have a serial, so each gets 30 minutes: row 0 runs 23:30 to 00:00 and row 2 00:00 to 00:30.
// Row 1 is skipped and takes no share.
TEST_F(Commands, BulkButtonsChangeOnlyRowsWithASerial) {
    set_jobs({{{"serial_no", "A0000001"}}, {{"serial_no", ""}}, {{"serial_no", "B0000002"}}});
    field("batch_start_time")->setText("23:30");
    field("batch_end_time")->setText("00:30");
    click_button("시간 자동분배 적용");
    EXPECT_EQ(cell(0, kArrival), "23:30");
    EXPECT_EQ(cell(0, kFinish), "00:00");
    EXPECT_EQ(cell(0, kMoveTime), "60");
    EXPECT_EQ(cell(1, kArrival), "");
    EXPECT_EQ(cell(2, kArrival), "00:00");
    EXPECT_EQ(cell(2, kFinish), "00:30");
    EXPECT_EQ(cell(2, kMoveTime), "0");

    field("batch_total_work_min")->setText("-10");
    const auto before = saved_jobs();
    click_button("시간 자동분배 적용");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("입력 오류"));
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("분 값은 0 이상이어야 합니다."));
    EXPECT_EQ(saved_jobs(), before);

    // The confirmer follows the field keystroke by keystroke.
    type_text(field("batch_confirmer"), QStringLiteral(" 김철"));
    // The typed text starts with a space that the cells do not show: the value is trimmed on its
    // way into the rows.
    EXPECT_EQ(cell(0, kConfirmer), "김철");
    EXPECT_EQ(cell(2, kConfirmer), "김철");
    EXPECT_EQ(cell(1, kConfirmer), "");

    // Row 1 has no serial and keeps its code RAE020, which is why the log line below counts 2 rows
    // and not 3.
    click_button("예방점검");
    const auto jobs = saved_jobs();
    EXPECT_EQ(jobs[0]["p_code"], "RAS005");
    EXPECT_EQ(jobs[1]["p_code"], "RAE020");

    pump_now();
    EXPECT_TRUE(log_messages().contains(QStringLiteral("방문목적 전체 적용: 예방점검 (2건)")));
    for (const QString& message : log_messages())
        EXPECT_FALSE(message.startsWith(QStringLiteral("확인자 전체 적용")))
            << "the live confirmer does not log";
}

// Typing in the confirmer field must not raise a box at each keystroke, but each of the three
// buttons warns about the empty list, hence three boxes.
TEST_F(Commands, EmptyListWarnsForConfirmerVisitTypeAndStart) {
    type_text(field("batch_confirmer"), QStringLiteral("이"));
    EXPECT_TRUE(prompts->boxes.empty()) << "the live confirmer stays quiet";
    click_button("확인자 전체 적용");
    click_button("미터확인");
    click_button("스타트");
    ASSERT_EQ(prompts->boxes.size(), 3u);
    for (const auto& box : prompts->boxes) {
        EXPECT_EQ(box.kind, QStringLiteral("warning"));
        EXPECT_EQ(box.title, QStringLiteral("작업 없음"));
        EXPECT_EQ(box.text, QStringLiteral("작업 목록이 비어 있습니다."));
    }
}

// The starting row's serial is also in the text file, so its confirmer shows that a replaced list
// still hands typed work over to the same serial.
TEST_F(Commands, SerialFilesAndWorkbooksFillTheList) {
    set_jobs({{{"serial_no", "CD34567890"}, {"confirmer", "남길사람"}}});
    prompts->files_answers.push_back(
        {QString::fromStdString((kFixtures / "serials_cp949.txt").string())});
    prompts->choice_answers.push_back(0);
    click_button("TXT 시리얼 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("choice"));
    prompts->boxes.clear();
    ASSERT_GT(row_count(), 0);
    QStringList serials;
    for (int row = 0; row < row_count(); ++row) serials << cell(row, kSerial);
    const int kept = serials.indexOf(QStringLiteral("CD34567890"));
    ASSERT_GE(kept, 0);
    EXPECT_EQ(cell(kept, kConfirmer), QStringLiteral("남길사람"));

    const auto sample = temp / "tavno_meter_sample";
    prompts->file_answers.push_back(QString::fromStdString(sample.string()));
    click_button("엑셀 샘플 다운로드");
    ASSERT_TRUE(std::filesystem::exists(sample.string() + ".xlsx"))
        << "the default extension is added";

    prompts->file_answers.push_back(QString::fromStdString(sample.string() + ".xlsx"));
    prompts->choice_answers.push_back(0);
    click_button("엑셀 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("choice"));
    prompts->boxes.clear();
    EXPECT_EQ(row_count(), 3) << "the sample loads back as its three rows";

    const auto before = saved_jobs();
    // No choice is queued, and the only box is the error: the file is read before the replace
    // question is asked, so a workbook that cannot be opened never reaches the list.
    prompts->file_answers.push_back(
        QString::fromStdString((kFixtures / "not_a_zip.xlsx").string()));
    click_button("엑셀 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("엑셀 열기 실패"));
    EXPECT_EQ(saved_jobs(), before) << "a broken file changes nothing";
}

TEST_F(Commands, ResultsGoToAWorkbookByDefaultAndToCsvForACsvName) {
    set_jobs({{{"serial_no", "A0000001"}, {"result_msg", "성공"}},
              {{"serial_no", "B0000002"}, {"result_msg", "실패: 저장 버튼을 찾지 못함"}}});

    const auto workbook = temp / "결과";
    prompts->file_answers.push_back(QString::fromStdString(workbook.string()));
    click_button("결과 내보내기");
    // boxes[0] in the message is evaluated only when the assertion fails, so an empty list is
    // never indexed.
    ASSERT_TRUE(prompts->boxes.empty()) << prompts->boxes[0].text.toStdString();
    std::vector<std::vector<CellValue>> rows;
    read_active_sheet_rows(workbook.string() + ".xlsx",
                           [&](const SheetRow& row) { rows.push_back(row.values()); });
    // Two jobs give four rows: the summary is rows[0] and the second job is rows[3], so jobs start
    // at rows[2]. In a job row, column 1 holds the serial and column 10 the result.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], CellValue(std::string("마지막 실행: 기록 없음 / 성공 1건, 실패 1건, "
                                                "확인 필요 0건")));
    EXPECT_EQ(rows[3][1], CellValue(std::string("B0000002")));
    EXPECT_EQ(rows[3][10], CellValue(std::string("실패: 저장 버튼을 찾지 못함")));

    const auto csv = temp / "결과.csv";
    prompts->file_answers.push_back(QString::fromStdString(csv.string()));
    click_button("결과 내보내기");
    // Opened as binary so that the bytes on disk are compared, with the UTF-8 byte order mark at
    // the front. The summary is quoted since it contains commas itself; a job line starts with its
    // number, then the serial.
    std::ifstream in(csv, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF\"마지막 실행:")) << bytes;
    EXPECT_NE(bytes.find("2,B0000002,"), std::string::npos) << bytes;

    pump_now();
    EXPECT_TRUE(log_messages().contains(QStringLiteral("결과 내보내기: ") +
                                        QString::fromStdString(workbook.string() + ".xlsx")));
    EXPECT_TRUE(log_messages().contains(QStringLiteral("결과 내보내기: ") +
                                        QString::fromStdString(csv.string())));

    prompts->file_answers.push_back(
        QString::fromStdString((temp / "없는 폴더" / "결과.xlsx").string()));
    click_button("결과 내보내기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("결과 내보내기 실패"));
    EXPECT_FALSE(std::filesystem::exists(temp / "없는 폴더"));
}

// The chosen file fills file3 at once where it is blank, and stays as the default for a row added
// later. Row 1 has its own file and keeps it.
TEST_F(Commands, DefaultPdfFillsBlankAttachmentThree) {
    set_jobs({{{"serial_no", "A0000001"}}, {{"serial_no", "B0000002"}, {"file3", "/own.pdf"}}});
    prompts->file_answers.push_back(QStringLiteral("/docs/기본.pdf"));
    click_button("첨부파일3 PDF 선택");
    click_button("빈 행 추가");
    const auto jobs = saved_jobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0]["file3"], "/docs/기본.pdf");
    EXPECT_EQ(jobs[1]["file3"], "/own.pdf");
    EXPECT_EQ(jobs[2]["file3"], "/docs/기본.pdf");
}

// The extra key in the first record must come back with its value 7. Boxes are never cleared here,
// so the single one at the end also shows that the save and the good load raised none.
TEST_F(Commands, SettingsFileRoundTripAndRefusal) {
    set_jobs({{{"serial_no", "A0000001"}, {"custom", 7}},
              {{"serial_no", "B0000002"}},
              {{"serial_no", "C0000003"}}});
    field("login_id")->setText("tech01");
    field("login_password")->setText("pw");
    const auto file = temp / "설정";
    prompts->file_answers.push_back(QString::fromStdString(file.string()));
    click_button("설정 저장");
    const auto saved = temp / "설정.json";
    ASSERT_TRUE(std::filesystem::exists(saved)) << "the default extension is added";
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("pw\""), std::string::npos) << "no password in the settings file";

    field("login_id")->setText("other");
    // An empty list brings no replace question, so the load below needs no queued choice.
    set_jobs({});
    prompts->file_answers.push_back(QString::fromStdString(saved.string()));
    click_button("설정 불러오기");
    EXPECT_EQ(field("login_id")->text(), QStringLiteral("tech01"));
    ASSERT_EQ(row_count(), 3);
    EXPECT_EQ(saved_jobs()[0]["custom"], 7);

    const auto broken = temp / "broken.json";
    // Valid JSON of the wrong shape: config is an array instead of an object. Its empty jobs list
    // must not wipe the three rows.
    std::ofstream(broken) << R"({"config": [], "jobs": []})";
    prompts->file_answers.push_back(QString::fromStdString(broken.string()));
    click_button("설정 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("설정 불러오기 실패"));
    EXPECT_EQ(row_count(), 3) << "a refused file changes nothing";
}

// Loaded files can no longer bring such a value, but a settings record that cannot be taken
// must still stop the command with a box before it changes anything.
TEST_F(Commands, AnUnreadableSettingIsRefusedBeforeAnythingChanges) {
    set_jobs({{{"serial_no", "A0000001"}, {"result_msg", "성공"}}});
    field("login_id")->setText("tech01");
    field("login_password")->setText("pw");
    root->findChild<SettingsPanel*>()->set_field({"slow_mo_ms", std::string("abc")});
    const auto settings_file = temp / "never-written.json";
    // One path is queued for all three commands. It must still be there at the end: saving checks
    // the settings before it opens the dialog.
    prompts->file_answers.push_back(QString::fromStdString(settings_file.string()));

    for (const char* button : {"스타트", "로그인(아이디/비번만 입력)", "설정 저장"}) {
        SCOPED_TRACE(button);
        prompts->boxes.clear();
        click_button(button);
        ASSERT_EQ(prompts->boxes.size(), 1u);
        EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("error"));
        EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("입력 오류"));
        EXPECT_EQ(prompts->boxes[0].text,
                  QStringLiteral("\"slow_mo_ms\" 값 'abc'은(는) 정수가 아닙니다."));
        EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    }
    EXPECT_EQ(prompts->file_answers.size(), 1u) << "no save dialog was shown";
    EXPECT_FALSE(std::filesystem::exists(settings_file));
}

TEST_F(Commands, ABrokenAccountFileAtStartIsALogLine) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(temp);
    // 20000 nested arrays go far past the reader's limit of 64 levels, so the parse ends in an
    // error instead of following them down.
    std::ofstream(temp / std::string(CREDENTIALS_STORE_FILE))
        << "{\"login_id\": " << std::string(20000, '[') << std::string(20000, ']') << "}";
    app.reset();
    root.reset();
    SetUpWindowOnly();

    // The account is read once the window has shown.
    const QString refused = QStringLiteral(
        "계정 자동 불러오기 실패: JSON의 중첩이 64단계를 넘습니다. 손상되었거나 "
        "악의적으로 만든 파일일 수 있습니다.");
    EXPECT_TRUE(wait_until([&] { return log_messages().contains(refused); }))
        << log_messages().join('\n').toStdString();
    // The check above is an EXPECT, so even a failed wait gets here and later tests find the old
    // working directory again.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(prompts->boxes.empty());
    EXPECT_EQ(field("login_id")->text(), QString());
}

// Both rows have a result and one is a success, hence 2 and 1 in the question. Neither may have
// been completed unnoticed, so a yes/no question is enough; the next test has rows that bring a
// three-way choice.
TEST_F(Commands, StartClearsEveryResultAndQueuesTheRun) {
    set_jobs({{{"serial_no", "A0000001"}, {"result_msg", "성공"}},
              {{"serial_no", "B0000002"}, {"result_msg", "실패"}}});
    prompts->question_answers.push_back(true);
    click_button("스타트");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text,
              QStringLiteral("이전 실행의 결과가 있는 행이 2건 있습니다 (성공 1건). 모든 행을 "
                             "처음부터 다시 실행할까요?"));
    EXPECT_EQ(cell(0, kResult), "");
    EXPECT_EQ(cell(1, kResult), "");
    // No browser and no session file here: the run ends at once with the worker's error line.
    ASSERT_TRUE(wait_until([&] {
        pump_now();
        return log_messages().contains(
            QStringLiteral("오류: 저장된 로그인 세션이 없습니다. 먼저 로그인 후 '로그인 세션 "
                           "저장'을 눌러주세요."));
    }));
}

// Rows whose completion may have gone through are left out of a fresh start, their marks kept,
// unless the user takes them too.
TEST_F(Commands, StartLeavesOutRowsThatMayBeCompletedUnlessTakenToo) {
    // Table rows 2 and 3 carry the mark that a completion may have gone through. Leaving them out
    // clears rows 1 and 4 and keeps the two marks word for word.
    const std::vector<JobRecord> rows = {
        {{"serial_no", "A0000001"}, {"result_msg", "성공"}},
        {{"serial_no", "B0000002"}, {"result_msg", "확인 필요: 완료 후에도 목록에 남아 있음"}},
        {{"serial_no", "C0000003"}, {"result_msg", "확인 필요: 지난 실행이 이 행에서 중단됨"}},
        {{"serial_no", "D0000004"}, {"result_msg", "실패: 저장 실패 (포털: HTTP 503)"}}};
    // The order is that of the answers in the box, because each value is queued as the choice's
    // index: leave_out 0, take_too 1, cancel 2.
    enum Answer { leave_out, take_too, cancel };
    const struct {
        Answer answer;
        std::vector<QString> results;
    } cases[] = {
        {leave_out,
         {"", "확인 필요: 완료 후에도 목록에 남아 있음", "확인 필요: 지난 실행이 이 행에서 중단됨",
          ""}},
        {take_too, {"", "", "", ""}},
        {cancel,
         {"성공", "확인 필요: 완료 후에도 목록에 남아 있음",
          "확인 필요: 지난 실행이 이 행에서 중단됨", "실패: 저장 실패 (포털: HTTP 503)"}},
    };
    const QString no_session = QStringLiteral(
        "오류: 저장된 로그인 세션이 없습니다. 먼저 로그인 후 '로그인 세션 저장'을 눌러주세요.");
    const QString left_out =
        QStringLiteral("완료되었을 수 있는 2건은 빼고 실행 (결과 그대로): 표의 2, 3행");
    // The log is not emptied between cases, so the expected error lines add up: 1 after leave_out,
    // 2 after take_too and still 2 after cancel, which starts no run.
    qsizetype runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        set_jobs(rows);
        prompts->boxes.clear();
        prompts->choice_answers.push_back(c.answer);
        const qsizetype left_out_before = log_messages().count(left_out);
        click_button("스타트");
        ASSERT_EQ(prompts->boxes.size(), 1u);
        EXPECT_TRUE(prompts->boxes[0].text.contains(
            QStringLiteral("그중 2건은 완료가 이미 처리되었을 수 있는 행('확인 필요')입니다.")))
            << prompts->boxes[0].text.toStdString();
        for (int row = 0; row < 4; ++row) EXPECT_EQ(cell(row, kResult), c.results[row]) << row;
        // No browser and no session file here: a run ends at once with the worker's error line.
        if (c.answer != cancel) ++runs;
        ASSERT_TRUE(wait_until([&] {
            pump_now();
            return log_messages().count(no_session) == runs;
        }));
        EXPECT_EQ(log_messages().count(left_out) - left_out_before, c.answer == leave_out ? 1 : 0);
    }
}

TEST_F(Commands, LoadingIntoAListThatHoldsRowsAsksWhetherToReplaceAppendOrKeepIt) {
    const auto calls = temp / "calls.txt";
    // The first serial is new to both lists below and the second is in them, so one file shows
    // what happens to new and to known serials.
    std::ofstream(calls) << "TV2640A001\nTV2640A002\n";
    const std::vector<JobRecord> typed = {{{"serial_no", "TV2640A002"}, {"confirmer", "김민수"}},
                                          {{"serial_no", "TV9990Z009"}}};
    // Both rows have result text, but only the first counts as a result in the question: the text
    // of a passed check does not, so the expected count is 1.
    const std::vector<JobRecord> run = {
        {{"serial_no", "TV2640A002"}, {"result_msg", "성공"}},
        {{"serial_no", "TV9990Z009"}, {"result_msg", "점검: 통과"}}};
    // The first three are the choice indexes in the box's order. none marks the empty list, where
    // no question comes, and is never queued.
    enum Answer { replace, append, cancel, none };
    const struct {
        const char* name;
        std::vector<JobRecord> rows;
        Answer answer;
        int rows_with_results;
        // Expected order after the load. Replacing takes the file's order, A001 then A002.
        // Appending keeps the held rows first and adds only what they lack, so A002 is not doubled
        // and A001 comes last.
        QStringList serials;
    } cases[] = {
        {"empty list", {}, none, 0, {"TV2640A001", "TV2640A002"}},
        {"typed, replace", typed, replace, 0, {"TV2640A001", "TV2640A002"}},
        {"typed, append", typed, append, 0, {"TV2640A002", "TV9990Z009", "TV2640A001"}},
        {"typed, cancel", typed, cancel, 0, {"TV2640A002", "TV9990Z009"}},
        {"run, replace", run, replace, 1, {"TV2640A001", "TV2640A002"}},
        {"run, append", run, append, 1, {"TV2640A002", "TV9990Z009", "TV2640A001"}},
        {"run, cancel", run, cancel, 1, {"TV2640A002", "TV9990Z009"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_jobs(c.rows);
        prompts->boxes.clear();
        prompts->files_answers.push_back({QString::fromStdString(calls.string())});
        if (c.answer != none) prompts->choice_answers.push_back(c.answer);
        click_button("TXT 시리얼 불러오기");

        if (c.answer == none) {
            EXPECT_TRUE(prompts->boxes.empty());
        } else {
            ASSERT_EQ(prompts->boxes.size(), 1u);
            EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("choice"));
            EXPECT_EQ(prompts->boxes[0].text,
                      QStringLiteral("현재 목록 2행(결과 있는 행 %1행)을 불러온 목록으로 바꿀까요?")
                          .arg(c.rows_with_results));
        }
        QStringList serials;
        for (int row = 0; row < row_count(); ++row) serials << cell(row, kSerial);
        EXPECT_EQ(serials, c.serials);
        const int typed_row = static_cast<int>(serials.indexOf(QStringLiteral("TV2640A002")));
        if (c.rows == run && c.answer != none) {
            EXPECT_EQ(cell(typed_row, kResult), QStringLiteral("성공"))
                << "a serial the list held keeps its result, replaced or not";
        }
        if (c.rows == run && c.answer == append) {
            EXPECT_EQ(cell(1, kResult), QStringLiteral("점검: 통과"));
        }
        if (c.rows == typed) {
            EXPECT_EQ(cell(typed_row, kConfirmer), QStringLiteral("김민수"))
                << "the work typed for a serial stays with it";
        }
    }

    // A settings file replaces the list or leaves it: its rows cannot stand behind others.
    set_jobs(typed);
    const auto settings = temp / "other.json";
    std::ofstream(settings) << nlohmann::ordered_json{{"config", {{"login_id", "other"}}},
                                                      {"jobs", {{{"serial_no", "TV1111"}}}}}
                                   .dump();
    prompts->file_answers.push_back(QString::fromStdString(settings.string()));
    prompts->choice_answers.push_back(1);
    click_button("설정 불러오기");
    EXPECT_EQ(row_count(), 2) << "the second answer of two is cancel";
    EXPECT_EQ(field("login_id")->text(), QString()) << "and the settings wait with the list";
}
