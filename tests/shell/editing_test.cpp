#include <QApplication>
#include <QHeaderView>
#include <QPushButton>

#include "app_fixture.hpp"
#include "shell/job_table_model.hpp"
#include "shell/job_table_view.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

constexpr int kSerial = 1;
constexpr int kHandle = 6;
constexpr int kColourMeter = 7;
constexpr int kConfirmer = 9;
constexpr int kResult = 10;

}  // namespace

class CellEditing : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        std::vector<JobRecord> rows;
        for (const char* serial : {"AAA11111", "BBB22222", "CCC33333", "DDD44444", "EEE55555"})
            rows.push_back({{"serial_no", serial}, {"confirmer", std::string("확인") + serial[0]}});
        set_jobs(rows);
    }

    void click_cell(int row, int column) {
        const QModelIndex index = app->jobs_model->index(row, column);
        app->jobs_tree->scrollTo(index);
        const QPoint centre = app->jobs_tree->visualRect(index).center();
        QTest::mouseClick(app->jobs_tree->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
    }

    void type_into_editor(const QString& text, Qt::Key finish) {
        ASSERT_NE(app->editor, nullptr);
        type_text(app->editor, text);
        QTest::keyClick(app->editor, finish);
        QCoreApplication::processEvents();
    }

    QString cell(int row, int column) const {
        return app->jobs_model->index(row, column).data().toString();
    }
};

TEST_F(CellEditing, ClickOpensEditorOverTheCellWithItsTextSelectedAndEnterStores) {
    click_cell(4, kConfirmer);
    ASSERT_NE(app->editor, nullptr);
    EXPECT_EQ(app->editor->text(), QStringLiteral("확인E"));
    EXPECT_EQ(app->editor->selectedText(), QStringLiteral("확인E"));
    EXPECT_EQ(app->editor->geometry(),
              app->jobs_tree->visualRect(app->jobs_model->index(4, kConfirmer)));
    EXPECT_EQ(QApplication::focusWidget(), app->editor.data());

    type_into_editor(QStringLiteral("  김철수 "), Qt::Key_Return);
    EXPECT_EQ(app->editor, nullptr);
    EXPECT_EQ(app->jobs[4]["confirmer"], "김철수");
    EXPECT_EQ(cell(4, kConfirmer), QStringLiteral("김철수"));
    EXPECT_EQ(app->selected_job_index, 4);
    EXPECT_EQ(app->jobs_tree->currentIndex().row(), 4);
}

TEST_F(CellEditing, EscapeDropsTheTextWithoutRebuilding) {
    click_cell(1, kSerial);
    const int rebuilds = app->jobs_model->rebuild_count();
    type_into_editor(QStringLiteral("ZZZ"), Qt::Key_Escape);
    EXPECT_EQ(app->editor, nullptr);
    EXPECT_EQ(app->jobs[1]["serial_no"], "BBB22222");
    EXPECT_EQ(app->jobs_model->rebuild_count(), rebuilds);
}

TEST_F(CellEditing, NumberResultHeadingAndEmptyAreaOpenNoEditor) {
    click_cell(0, 0);
    EXPECT_EQ(app->editor, nullptr);
    click_cell(0, kResult);
    EXPECT_EQ(app->editor, nullptr);

    const QPoint below_last_row(
        100, app->jobs_tree->visualRect(app->jobs_model->index(4, 1)).bottom() + 30);
    QTest::mouseClick(app->jobs_tree->viewport(), Qt::LeftButton, {}, below_last_row);
    EXPECT_EQ(app->editor, nullptr);

    auto* header = app->jobs_tree->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kSerial) + 10, header->height() / 2));
    EXPECT_EQ(app->editor, nullptr);
    EXPECT_EQ(cell(0, kSerial), QStringLiteral("AAA11111")) << "rows are never sorted";
}

TEST_F(CellEditing, ClearingCellsFollowsNormalization) {
    click_cell(2, kHandle);
    QTest::keyClick(app->editor, Qt::Key_Delete);
    type_into_editor({}, Qt::Key_Return);
    EXPECT_EQ(app->jobs[2]["handle"], "미터 확인")
        << "the visit type's standard work text comes back";

    click_cell(2, kColourMeter);
    QTest::keyClick(app->editor, Qt::Key_Delete);
    type_into_editor({}, Qt::Key_Return);
    EXPECT_EQ(app->jobs[2]["c_meter"], "") << "an empty meter stays empty";
}

TEST_F(CellEditing, ClickOnAnotherCellDropsTheOpenEditorsText) {
    click_cell(0, kSerial);
    type_text(app->editor, QStringLiteral("버려질값"));
    click_cell(1, kConfirmer);
    ASSERT_TRUE(wait_until([] { return true; }, 50));
    QCoreApplication::processEvents();
    ASSERT_NE(app->editor, nullptr);
    EXPECT_EQ(app->editor_item, QStringLiteral("1"));
    EXPECT_EQ(app->editor_col_key, QStringLiteral("confirmer"));
    EXPECT_EQ(app->jobs[0]["serial_no"], "AAA11111");
}

TEST_F(CellEditing, FocusLossStoresTheText) {
    click_cell(3, kSerial);
    QTest::keyClicks(app->editor, QStringLiteral("NEW00001"));
    root->findChild<QLineEdit*>(QStringLiteral("login_id"))->setFocus();
    ASSERT_TRUE(wait_until([&] { return app->editor == nullptr; }));
    EXPECT_EQ(app->jobs[3]["serial_no"], "NEW00001");
}

TEST_F(CellEditing, RowCommandsAddCopyAndDelete) {
    set_jobs({});
    click_button(QStringLiteral("빈 행 추가"));
    ASSERT_EQ(app->jobs.size(), 1u);
    EXPECT_EQ(app->selected_job_index, 0);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));

    set_jobs({{{"serial_no", "S1"}}, {{"serial_no", "S2"}}, {{"serial_no", "S3"}}});
    app->jobs_tree->selectRow(1);
    click_button(QStringLiteral("선택 행 복사"));
    ASSERT_EQ(app->jobs.size(), 4u);
    EXPECT_EQ(app->jobs[1], app->jobs[2]);
    EXPECT_EQ(app->selected_job_index, 1);

    set_jobs({{{"serial_no", "S1"}},
              {{"serial_no", "S2"}},
              {{"serial_no", "S3"}},
              {{"serial_no", "S4"}},
              {{"serial_no", "S5"}}});
    app->jobs_tree->selectRow(1);
    for (int i = 0; i < 3; ++i) click_button(QStringLiteral("선택 행 삭제"));
    ASSERT_EQ(app->jobs.size(), 2u);
    EXPECT_EQ(app->jobs[0]["serial_no"], "S1");
    EXPECT_EQ(app->jobs[1]["serial_no"], "S5");
    EXPECT_EQ(app->selected_job_index, 1);

    set_jobs({{{"confirmer", "x"}}});
    app->jobs_tree->selectRow(0);
    click_button(QStringLiteral("선택 행 삭제"));
    EXPECT_TRUE(app->jobs.empty());
    EXPECT_FALSE(app->selected_job_index.has_value());

    app->_drain_logs();
    const QStringList log = log_messages();
    EXPECT_TRUE(log.contains(QStringLiteral("빈 행 추가")));
    EXPECT_TRUE(log.contains(QStringLiteral("선택 행 복사")));
    EXPECT_TRUE(log.contains(QStringLiteral("행 삭제: S2")));
    EXPECT_TRUE(log.contains(QStringLiteral("행 삭제: ")));
    EXPECT_TRUE(prompts->boxes.empty());
}

TEST_F(CellEditing, CopyAndDeleteWithoutSelectionWarnAndChangeNothing) {
    app->jobs_tree->clearSelection();
    click_button(QStringLiteral("선택 행 복사"));
    click_button(QStringLiteral("선택 행 삭제"));
    ASSERT_EQ(prompts->boxes.size(), 2u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("선택 필요"));
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("복사할 행을 선택하세요."));
    EXPECT_EQ(prompts->boxes[1].text, QStringLiteral("삭제할 행을 선택하세요."));
    EXPECT_EQ(app->jobs.size(), 5u);
}
