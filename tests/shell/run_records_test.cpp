// Run records through the window without a browser: the question at start about a run that
// never ended and the table it restores, a run that cannot create its record, and the mark of the
// row a run works on.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "shell/job_table_view.hpp"
#include "shell/row_colours.hpp"
#include "storage/run_journal.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

const QString kQuestion = QStringLiteral(
    "지난 실행이 끝나지 않았습니다 (4건 중 2건 처리). 작업 목록과 결과를 불러올까요?");

}  // namespace

class RunRecords : public AppFixture {
  protected:
    // A run of four rows that a crash cut in its third row, as its journal holds it: the third
    // row's result torn in the middle of its line.
    std::filesystem::path write_crashed_run(
        std::chrono::system_clock::time_point start = std::chrono::system_clock::now()) {
        const auto folder = storage::create_run_folder(storage::runs_root(temp), start);
        storage::RunJournal journal(folder);
        JobList table;
        table.assign({
            {{"serial_no", "TV1000A001"}, {"confirmer", "김철수"}},
            {{"serial_no", "TV2000B002"}},
            {{"serial_no", "TV3000C003"}},
            {{"serial_no", "TV4000D004"}},
        });
        journal.run_started({{"login_id", "tech01"}, {"login_password", "비밀"}}, table,
                            {0, 1, 2, 3});
        journal.row_started(0, "TV1000A001");
        journal.row_finished(0, "TV1000A001", RowResult::succeeded());
        journal.row_started(1, "TV2000B002");
        journal.row_finished(1, "TV2000B002",
                             RowResult::failed("시리얼 TV2000B002 항목(Start Work) 찾기 실패"));
        journal.row_started(2, "TV3000C003");
        std::ofstream(folder / "run.jsonl", std::ios::app)
            << R"({"type":"row_result","row":2,"res)";
        return folder;
    }

    // The program started again in the same working folder.
    void restart(std::deque<bool> answers) {
        app.reset();
        root.reset();
        SetUpWindowOnly(std::move(answers));
        QTest::qWait(50);
    }

    std::vector<ShownBox> questions() const {
        std::vector<ShownBox> asked;
        for (const ShownBox& box : prompts->boxes)
            if (box.kind == QStringLiteral("question")) asked.push_back(box);
        return asked;
    }

    bool button_enabled(const QString& text) const {
        for (auto* button : root->findChildren<QPushButton*>())
            if (button->text() == text) return button->isEnabled();
        ADD_FAILURE() << "no button " << text.toStdString();
        return false;
    }
};

TEST_F(RunRecords, ACrashedRunIsOfferedOnceAndYesRestoresItsTableWithTheCutRowMarked) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        std::filesystem::remove_all(storage::runs_root(temp));
        write_crashed_run();
        restart({yes});

        const std::vector<ShownBox> asked = questions();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, QStringLiteral("지난 실행"));
        EXPECT_EQ(asked[0].text, kQuestion);
        if (yes) {
            ASSERT_EQ(row_count(), 4);
            EXPECT_EQ(cell(0, kSerial), QStringLiteral("TV1000A001"));
            EXPECT_EQ(cell(0, kConfirmer), QStringLiteral("김철수"));
            // The run never reached its look at the list: the success is not yet sure.
            EXPECT_EQ(cell(0, kResult), QStringLiteral("성공 (확인 필요: 완료 확인 못 함)"));
            EXPECT_EQ(cell(1, kResult),
                      QStringLiteral("실패: 시리얼 TV2000B002 항목(Start Work) 찾기 실패"));
            EXPECT_EQ(cell(2, kResult), QStringLiteral("확인 필요: 지난 실행이 이 행에서 중단됨"));
            EXPECT_EQ(cell(3, kResult), QString());
        } else {
            EXPECT_EQ(row_count(), 0);
        }

        // Answered either way: the next start asks nothing.
        restart({});
        EXPECT_TRUE(questions().empty());
    }
}

// Old records go at a start once the question about a crashed run has found it. The run asked
// about stays until the next start, whatever the answer: its pages may be looked at now.
TEST_F(RunRecords, OldRecordsGoAtStartAndTheRunJustOfferedBackStaysUntilTheNext) {
    const auto now = std::chrono::system_clock::now();
    const auto ended =
        storage::create_run_folder(storage::runs_root(temp), now - std::chrono::days(40));
    {
        storage::RunJournal journal(ended);
        journal.run_started({}, {}, {});
        journal.run_ended("finished");
    }
    const auto crashed = write_crashed_run(now - std::chrono::days(35));
    const QString one_removed = QStringLiteral("오래된 실행 기록 정리: 1개 폴더 삭제 (0.0 MB)");

    restart({false});
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].text, kQuestion);
    ASSERT_TRUE(wait_until([&] { return log_messages().contains(one_removed); }));
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_TRUE(std::filesystem::exists(crashed));

    restart({});
    EXPECT_TRUE(questions().empty());
    ASSERT_TRUE(wait_until([&] { return log_messages().contains(one_removed); }));
    EXPECT_FALSE(std::filesystem::exists(crashed));
}

TEST_F(RunRecords, ARunThatCannotCreateItsRecordDoesNotStartAndChangesNothing) {
    // A file where the runs' folder belongs.
    std::ofstream(storage::runs_root(temp)) << "not a folder";
    set_jobs({{{"serial_no", "TV1000A001"}, {"result_msg", "실패: 시리얼 없음"}}});

    // The row holds an earlier result: Start asks first, and no changes nothing.
    click_button(QStringLiteral("스타트"));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("다시 실행"));
    EXPECT_EQ(prompts->boxes[0].text,
              QStringLiteral("이전 실행의 결과가 있는 행이 1건 있습니다 (성공 0건). 모든 행을 "
                             "처음부터 다시 실행할까요?"));
    EXPECT_EQ(cell(0, kResult), QStringLiteral("실패: 시리얼 없음"));

    prompts->question_answers.push_back(true);
    click_button(QStringLiteral("스타트"));
    ASSERT_EQ(prompts->boxes.size(), 3u);
    EXPECT_EQ(prompts->boxes[2].kind, QStringLiteral("error"));
    EXPECT_TRUE(prompts->boxes[2].text.startsWith(QStringLiteral("실행 기록을 만들 수 없습니다")))
        << prompts->boxes[2].text.toStdString();
    EXPECT_EQ(cell(0, kResult), QStringLiteral("실패: 시리얼 없음"));
    QTest::qWait(300);
    EXPECT_TRUE(button_enabled(QStringLiteral("스타트")));
    EXPECT_FALSE(button_enabled(QStringLiteral("중지"))) << "no run was queued";

    click_button(QStringLiteral("실행 기록 폴더"));
    ASSERT_EQ(prompts->boxes.size(), 4u);
    EXPECT_EQ(prompts->boxes[3].text,
              QStringLiteral("아직 실행 기록이 없습니다. 스타트를 누르면 실행마다 기록 폴더가 "
                             "만들어집니다."));
    EXPECT_TRUE(prompts->opened_folders.empty());
}

TEST(WorkingRow, IsMarkedAndBroughtIntoViewButNeverUnderTheUsersEditorOrSelection) {
    JobList jobs;
    for (int i = 0; i < 60; ++i) jobs.push_back({{"serial_no", "TV" + std::to_string(1000 + i)}});
    JobTableView view(jobs);
    view.resize(900, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.rebuild();
    view.select_row(2, true);
    const auto in_view = [&](int row) {
        return view.viewport()->rect().contains(
            view.visualRect(view.model()->index(row, kSerial)).center());
    };
    const auto marked = [&](int row) {
        return view.model()->index(row, kSerial).data(Qt::BackgroundRole) == working_row_colour();
    };

    view.show_working_row(jobs.id_at(40));
    EXPECT_TRUE(marked(40));
    EXPECT_TRUE(in_view(40));
    EXPECT_EQ(view.first_selected_row(), 2);

    // Rows deleted above it: the mark follows the row.
    jobs.erase(0);
    view.rebuild();
    EXPECT_TRUE(marked(39));
    EXPECT_FALSE(marked(40));

    // While the user edits a cell of the row they clicked, the view stays where the user is.
    view.scrollToTop();
    view.select_row(1, true);
    view.open_editor_at(view.visualRect(view.model()->index(1, kSerial)).center());
    ASSERT_TRUE(view.cell_edit());
    view.show_working_row(jobs.id_at(50));
    EXPECT_TRUE(marked(50));
    EXPECT_TRUE(in_view(1));
    EXPECT_FALSE(in_view(50));
    view.close_editor();
    view.show_working_row(jobs.id_at(50));
    EXPECT_TRUE(in_view(50));
    EXPECT_EQ(view.first_selected_row(), 1);

    view.show_working_row(std::nullopt);
    EXPECT_FALSE(marked(50));
}
