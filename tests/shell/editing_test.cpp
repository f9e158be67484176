/*
 * Works the job table with mouse and keyboard events and checks when a cell edit is stored and
 * when it is dropped. SetUp activates the window and fills five rows; a test then opens the
 * one-line editor by a click or a key and ends the edit in some way. Enter and a loss of focus
 * store the text, while Escape and a click on another cell drop it. Other tests cover results
 * arriving during an edit, the row buttons, input-method composition and work without a mouse.
 */
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSignalSpy>

#include "app_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;

class CellEditing : public AppFixture {
  protected:
    // The base class has to run first, since it builds the window. Focus checks and focus-loss
    // events depend on an active window, so activation is awaited; if it fails, the ASSERT ends
    // SetUp and the test body is not run.
    void SetUp() override {
        AppFixture::SetUp();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        std::vector<JobRecord> rows;
        // The confirmer ends in the serial's first letter, so a text tells which row it came from:
        // row 4 holds 확인E.
        for (const char* serial : {"AAA11111", "BBB22222", "CCC33333", "DDD44444", "EEE55555"})
            rows.push_back({{"serial_no", serial}, {"confirmer", std::string("확인") + serial[0]}});
        set_jobs(rows);
    }

    // The rectangle is in viewport coordinates, which fits both its uses: mouse clicks sent to the
    // viewport and comparison with the geometry of the editor lying over the cell.
    QRect cell_box(int row, int column) const {
        return table()->visualRect(table()->model()->index(row, column));
    }
};

TEST_F(CellEditing, ClickOpensEditorOverTheCellWithItsTextSelectedAndEnterStores) {
    click_cell(4, kConfirmer);
    QLineEdit* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("확인E"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("확인E"));
    EXPECT_EQ(editor->geometry(), cell_box(4, kConfirmer));
    EXPECT_EQ(QApplication::focusWidget(), editor);

    type_into_editor(QStringLiteral("  김철수 "), Qt::Key_Return);
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(cell(4, kConfirmer), QStringLiteral("김철수"));
    EXPECT_EQ(saved_jobs()[4]["confirmer"], "김철수");
    EXPECT_EQ(selected_row(), 4);
    EXPECT_EQ(table()->currentIndex().row(), 4);
}

TEST_F(CellEditing, EscapeDropsTheTextWithoutRebuilding) {
    click_cell(1, kSerial);
    // The spy starts after the click, so a reset caused by opening the editor is not counted, only
    // one that follows it.
    QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::modelReset);
    type_into_editor(QStringLiteral("ZZZ"), Qt::Key_Escape);
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(cell(1, kSerial), QStringLiteral("BBB22222"));
    EXPECT_EQ(rebuilds.count(), 0);
}

// Results wait in a queue, and a pump writes them into the table while the user works in it. That
// must neither lose the selection nor close the editor.
TEST_F(CellEditing, APumpOfResultsKeepsTheSelectionTheFocusRowAndTheOpenEditor) {
    click_cell(0, kNumber);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      cell_box(2, kNumber).center());
    seams().put_result(0, RowResult::succeeded());
    seams().put_result(2, RowResult::failed("저장 안 됨"));
    pump_now();
    EXPECT_EQ(cell(2, kResult), QStringLiteral("실패: 저장 안 됨"));
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(table()->currentIndex().row(), 2);

    click_cell(3, kConfirmer);
    QLineEdit* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    type_text(editor, QStringLiteral("박"));
    seams().put_result(3, RowResult::succeeded());
    pump_now();
    // The same pointer means that the editor lived through the pump and was not closed and opened
    // anew. The result went into the row being edited, and Enter then stores the confirmer beside
    // it without undoing it.
    ASSERT_EQ(open_editor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("박"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(cell(3, kConfirmer), QStringLiteral("박"));
    EXPECT_EQ(cell(3, kResult), QStringLiteral("성공"));
}

TEST_F(CellEditing, NumberResultHeadingAndEmptyAreaOpenNoEditor) {
    click_cell(0, kNumber);
    EXPECT_EQ(open_editor(), nullptr);
    click_cell(0, kResult);
    EXPECT_EQ(open_editor(), nullptr);

    const QPoint below_last_row(100, cell_box(4, kSerial).bottom() + 30);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, below_last_row);
    EXPECT_EQ(open_editor(), nullptr);

    auto* header = table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kSerial) + 10, header->height() / 2));
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(cell(0, kSerial), QStringLiteral("AAA11111")) << "rows are never sorted";
}

TEST_F(CellEditing, ClearingCellsFollowsNormalization) {
    click_cell(2, kHandle);
    // One Delete empties the editor because it opens with all its text selected. Enter then stores
    // an empty value, and what the cell shows next depends on the column.
    QTest::keyClick(open_editor(), Qt::Key_Delete);
    type_into_editor({}, Qt::Key_Return);
    EXPECT_EQ(cell(2, kHandle), QStringLiteral("미터 확인"))
        << "the visit type's standard work text comes back";

    click_cell(2, kColourMeter);
    QTest::keyClick(open_editor(), Qt::Key_Delete);
    type_into_editor({}, Qt::Key_Return);
    EXPECT_EQ(cell(2, kColourMeter), QString()) << "an empty meter stays empty";
}

// Unlike a move of focus out of the table, tested next, a click on another cell opens that cell's
// editor and throws away the text typed so far.
TEST_F(CellEditing, ClickOnAnotherCellDropsTheOpenEditorsText) {
    click_cell(0, kSerial);
    type_text(open_editor(), QStringLiteral("버려질값"));
    click_cell(1, kConfirmer);
    ASSERT_TRUE(wait_until([] { return true; }, 50));
    QCoreApplication::processEvents();
    QLineEdit* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), cell_box(1, kConfirmer));
    EXPECT_EQ(editor->text(), QStringLiteral("확인B"));
    EXPECT_EQ(cell(0, kSerial), QStringLiteral("AAA11111"));
}

TEST_F(CellEditing, FocusLossStoresTheText) {
    click_cell(3, kSerial);
    QTest::keyClicks(open_editor(), QStringLiteral("NEW00001"));
    field("login_id")->setFocus();
    ASSERT_TRUE(wait_until([&] { return open_editor() == nullptr; }));
    EXPECT_EQ(cell(3, kSerial), QStringLiteral("NEW00001"));
}

TEST_F(CellEditing, RowCommandsAddCopyAndDelete) {
    set_jobs({});
    click_button(QStringLiteral("빈 행 추가"));
    ASSERT_EQ(row_count(), 1);
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(cell(0, kNumber), QStringLiteral("1"));

    set_jobs({{{"serial_no", "S1"}}, {{"serial_no", "S2"}}, {{"serial_no", "S3"}}});
    table()->selectRow(1);
    // The copy sits next to its source, so records 1 and 2 are equal, and the selection stays at
    // index 1.
    click_button(QStringLiteral("선택 행 복사"));
    ASSERT_EQ(row_count(), 4);
    const auto copied = saved_jobs();
    EXPECT_EQ(copied[1], copied[2]);
    EXPECT_EQ(selected_row(), 1);

    set_jobs({{{"serial_no", "S1"}},
              {{"serial_no", "S2"}},
              {{"serial_no", "S3"}},
              {{"serial_no", "S4"}},
              {{"serial_no", "S5"}}});
    table()->selectRow(1);
    // Each deletion leaves the selection at the same index, on the row that moved up, so three
    // presses remove S2, S3 and S4 in turn. S5 then stands at row 1, selected.
    for (int i = 0; i < 3; ++i) click_button(QStringLiteral("선택 행 삭제"));
    ASSERT_EQ(row_count(), 2);
    EXPECT_EQ(cell(0, kSerial), QStringLiteral("S1"));
    EXPECT_EQ(cell(1, kSerial), QStringLiteral("S5"));
    EXPECT_EQ(selected_row(), 1);

    set_jobs({{{"confirmer", "x"}}});
    table()->selectRow(0);
    click_button(QStringLiteral("선택 행 삭제"));
    EXPECT_EQ(row_count(), 0);
    EXPECT_FALSE(selected_row());

    pump_now();
    const QStringList log = log_messages();
    EXPECT_TRUE(log.contains(QStringLiteral("빈 행 추가")));
    EXPECT_TRUE(log.contains(QStringLiteral("선택 행 복사")));
    EXPECT_TRUE(log.contains(QStringLiteral("행 삭제: S2")));
    // contains compares whole lines, so this finds the row deleted without a serial and not the S2
    // line again.
    EXPECT_TRUE(log.contains(QStringLiteral("행 삭제: ")));
    // The delete button acts without asking, unlike the Delete key on the table in the last test.
    EXPECT_TRUE(prompts->boxes.empty());
}

TEST_F(CellEditing, CopyAndDeleteWithoutSelectionWarnAndChangeNothing) {
    table()->clearSelection();
    click_button(QStringLiteral("선택 행 복사"));
    click_button(QStringLiteral("선택 행 삭제"));
    ASSERT_EQ(prompts->boxes.size(), 2u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("선택 필요"));
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("복사할 행을 선택하세요."));
    EXPECT_EQ(prompts->boxes[1].text, QStringLiteral("삭제할 행을 선택하세요."));
    EXPECT_EQ(row_count(), 5);
}

// An input method's syllable still being composed when the edit ends: as Qt's input-method events
// deliver it, "김철" committed and "수" composing.
TEST_F(CellEditing, TheSyllableBeingComposedIsStoredWhicheverWayTheEditEnds) {
    // Leaves a field as it is in the middle of a word: 김철 is in the text, while 수 is only preedit
    // text that QLineEdit::text() does not return. If ending the edit did not commit it, the cell
    // would read 김철.
    const auto compose = [](QWidget* field) {
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("김철"));
        QCoreApplication::sendEvent(field, &committed);
        QInputMethodEvent composing(QStringLiteral("수"), {});
        QCoreApplication::sendEvent(field, &composing);
    };
    const struct {
        const char* name;
        std::function<void(QLineEdit*)> end;
    } endings[] = {
        {"Enter", [](QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_Return); }},
        {"Tab", [](QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_Tab); }},
        {"a click on another field",
         [&](QLineEdit*) { QTest::mouseClick(field("batch_end_time"), Qt::LeftButton); }},
        {"another window",
         [&](QLineEdit*) {
             // This window lives only until the lambda returns, and it has taken the activation,
             // so each round first activates the main window again.
             QWidget other;
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
    };
    // Each ending edits a row of its own, 0 to 3. Row 4 is left untouched, so its cell can get the
    // text only from the bulk field at the end.
    int row = 0;
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        click_cell(row, kConfirmer);
        QLineEdit* editor = open_editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        compose(editor);
        ending.end(editor);
        ASSERT_TRUE(wait_until([&] { return open_editor() == nullptr; }));
        EXPECT_EQ(cell(row, kConfirmer), QStringLiteral("김철수"));
        ++row;
    }

    // A bulk field losing the focus keeps it too, and passes it on to every row.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    field("batch_confirmer")->setFocus();
    compose(field("batch_confirmer"));
    field("batch_start_time")->setFocus();
    EXPECT_EQ(field("batch_confirmer")->text(), QStringLiteral("김철수"));
    EXPECT_EQ(cell(4, kConfirmer), QStringLiteral("김철수"));
}

TEST_F(CellEditing, TheKeyboardAloneMovesEditsCancelsAndDeletes) {
    table()->setFocus();
    // The current cell starts on row 0 and Down moves it, so F2 must open row 1, whose confirmer
    // is 확인B.
    table()->setCurrentIndex(table()->model()->index(0, kConfirmer));
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_F2);
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_EQ(open_editor()->text(), QStringLiteral("확인B"));
    type_text(open_editor(), QStringLiteral("박"));
    QTest::keyClick(open_editor(), Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return open_editor() == nullptr; }));
    EXPECT_EQ(cell(1, kConfirmer), QStringLiteral("확인B"));

    EXPECT_EQ(QApplication::focusWidget(), table()) << "the keyboard is back on the table";
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_NE(open_editor(), nullptr);
    type_into_editor(QStringLiteral("박"), Qt::Key_Return);
    EXPECT_EQ(cell(1, kConfirmer), QStringLiteral("박"));
    // The stored cell stays the keyboard's: the next row's same cell is one arrow away.
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_F2);
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_EQ(open_editor()->text(), cell(2, kConfirmer));
    QTest::keyClick(open_editor(), Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return open_editor() == nullptr; }));

    // Tab leaves the table for the run band below, and Shift+Tab comes back.
    QTest::keyClick(table(), Qt::Key_Tab);
    const auto* next = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr) << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(next->text(), QStringLiteral("사전 점검"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), table());

    // Delete asks first, and takes every selected row.
    table()->selectRow(2);
    // Adds row 3 to the selected row 2 without replacing it; the Rows flag extends the one index
    // to the full row.
    table()->selectionModel()->select(table()->model()->index(3, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Delete);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("선택한 2행을 삭제할까요?"));
    EXPECT_EQ(row_count(), 5) << "no is the unscripted answer";
    // The refused question left both rows selected, so the same key now takes rows 2 and 3,
    // CCC33333 and DDD44444.
    prompts->question_answers.push_back(true);
    QTest::keyClick(table(), Qt::Key_Delete);
    QStringList serials;
    for (int row = 0; row < row_count(); ++row) serials << cell(row, kSerial);
    EXPECT_EQ(serials, (QStringList{"AAA11111", "BBB22222", "EEE55555"}));
}
