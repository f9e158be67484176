/*
 * Checks the main window through its widgets: what it shows, how it shares out its space, and how
 * table, details pane and settings record follow one another. Most tests fill the list with
 * set_jobs, act as a user would by click, key or resize, and then read back widgets, recorded
 * message boxes or saved rows. Layout settles only when events are processed, so size checks wait
 * for it before they measure. File dialogs are answered from the scripted prompts, and an answer
 * has to be queued before the click that opens the dialog.
 */
#include <QAccessible>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app_fixture.hpp"
#include "jobs/success_words.hpp"
#include "shell/row_colours.hpp"
#include "shell/settings_commands.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

// The widgets of a kind as the eye reads the window: top to bottom, then left to right.
template <typename Widget>
std::vector<Widget*> in_reading_order(QWidget* window) {
    std::vector<Widget*> widgets;
    // findChildren walks the object tree, whose order follows construction and not the screen, and
    // it returns hidden widgets too; hence the filter here and the sort below.
    for (auto* widget : window->findChildren<Widget*>())
        if (widget->isVisibleTo(window)) widgets.push_back(widget);
    // Widgets have different parents, so their own positions cannot be compared; mapping to the
    // window gives them one origin. The vertical place comes first in the pair, so one pixel lower
    // already means later, however far left the widget is.
    const auto place = [window](QWidget* widget) {
        const QPoint at = widget->mapTo(window, QPoint());
        return std::pair(at.y(), at.x());
    };
    // Stable, so widgets at the very same point keep their tree order and the result does not vary
    // between runs.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
    return widgets;
}

// The list follows the screen, so a test that compares it whole fails on a moved button as well as
// on a missing or renamed one.
QStringList texts_of_buttons(QWidget* window) {
    QStringList texts;
    for (auto* button : in_reading_order<QPushButton>(window)) texts << button->text();
    return texts;
}

}  // namespace

using MainWindow = AppFixture;

TEST_F(MainWindow, ShowsEveryBandFieldButtonAndHeading) {
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Tavno 자동화 GUI"));
#if !defined(_WIN32)
    // Qt's offscreen platform on Windows measures text without the system's fonts; the real
    // window's size there is checked under Wine (window_under_wine.sh).
    EXPECT_EQ(root->size(), kPreferredWindowSize);
#endif

    QStringList frames;
    for (auto* box : in_reading_order<QGroupBox>(root.get())) frames << box->title();
    EXPECT_EQ(frames, (QStringList{"로그인 / 실행 설정", "작업 목록 (리스트에서 직접 입력/수정)",
                                   "실행", "로그", "선택 행 상세"}));

    // The three 선택… at the end are the details pane's attachment buttons. The pane's teach button
    // is missing from the list because it is hidden while no row offers words.
    EXPECT_EQ(texts_of_buttons(root.get()), (QStringList{"로그인(아이디/비번만 입력)",
                                                         "스타트",
                                                         "계정 저장",
                                                         "계정 불러오기",
                                                         "설정 저장",
                                                         "설정 불러오기",
                                                         "세션 종료",
                                                         "로그인 세션 저장",
                                                         "TXT 시리얼 불러오기",
                                                         "엑셀 불러오기",
                                                         "첨부파일3 PDF 선택",
                                                         "빈 행 추가",
                                                         "선택 행 삭제",
                                                         "선택 행 복사",
                                                         "엑셀 샘플 다운로드",
                                                         "시간 자동분배 적용",
                                                         "확인자 전체 적용",
                                                         "미터확인",
                                                         "예방점검",
                                                         "사전 점검",
                                                         "중지",
                                                         "실패 행 다시 실행",
                                                         "이어서 실행",
                                                         "실행 기록 폴더",
                                                         "결과 내보내기",
                                                         "선택…",
                                                         "선택…",
                                                         "선택…"}));

    // Labels are only looked up, in no order and with hidden ones included, so a new label does
    // not break this test, while a new visible button or frame does.
    QStringList labels;
    for (auto* label : root->findChildren<QLabel*>()) labels << label->text();
    for (const char* expected :
         {"아이디", "비밀번호", "로그인 URL", "목록 URL", "일괄 시작시간", "일괄 완료시간",
          "총 이동시간(분)", "총 작업시간(분, 선택)", "확인자 일괄 입력",
          "로그인 버튼은 아이디/비밀번호만 자동 입력합니다. 문자/추가 인증/숫자 입력은 수동 진행",
          "한 번 클릭해서 직접 수정하세요. 방문목적은 위 버튼으로 전체 일괄 적용할 수 있습니다."})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;

    // Read from the model and not from the header widget, so a heading counts even where the
    // column is too narrow to show it.
    QStringList headings;
    for (int c = 0; c < table()->model()->columnCount(); ++c)
        headings << table()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings,
              (QStringList{"번호", "시리얼번호", "이동시간", "작업시작", "작업완료", "소요시간(분)",
                           "작업내용", "컬러미터", "흑백미터", "확인자", "결과"}));
}

TEST_F(MainWindow, FieldsStartWithTheDefaultsAndFeedTheSettingsRecord) {
    EXPECT_EQ(field("batch_start_time")->text(), QStringLiteral("12:00"));
    EXPECT_EQ(field("batch_end_time")->text(), QStringLiteral("13:00"));
    EXPECT_EQ(field("batch_total_move_min")->text(), QStringLiteral("60"));
    EXPECT_EQ(field("batch_total_work_min")->text(), QString());

    const ConfigRecord config = app->settings_commands().get_config();
    // The comparison covers the order of the keys and rejects extra ones, so a new setting has to
    // be added to this list too.
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"login_id", "login_password", "login_url",
                                              "call_list_url", "slow_mo_ms", "default_timeout_ms",
                                              "headless", "dry_run", "success_words"}));
    EXPECT_EQ(success_words_of(config), SuccessWords{}) << "none taught yet";
    EXPECT_EQ(config["login_url"], DEFAULT_CONFIG()["login_url"]);
    // Field and record are both held against the default, so a field that showed one address while
    // the record carried another would fail.
    EXPECT_EQ(field("login_url")->text().toStdString(), DEFAULT_CONFIG()["login_url"]);
    EXPECT_EQ(config["slow_mo_ms"], 0);
    EXPECT_EQ(config["default_timeout_ms"], 15000);
    EXPECT_EQ(config["headless"], false);
    EXPECT_EQ(config["dry_run"], true);

    // The settings without a widget change only through a settings file, and only to a whole
    // number: a file that says otherwise is refused before any field takes its values.
    const auto file = temp / "timeout.json";
    // The value is wrong twice over, a string and a fraction. The temporary stream closes at the
    // end of the statement, so the file is complete before the button loads it.
    std::ofstream(file) << R"({"config": {"default_timeout_ms": "1.5"}})";
    prompts->file_answers.push_back(QString::fromStdString(file.string()));
    click_button("설정 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("설정 불러오기 실패"));
    // The default is still in force: the refused file left nothing behind.
    EXPECT_EQ(app->settings_commands().get_config()["default_timeout_ms"], 15000);
}

TEST_F(MainWindow, PasswordShowsOneStarPerCharacter) {
    QLineEdit* password = field("login_password");
    QTest::keyClicks(password, QStringLiteral("pw12"));
    EXPECT_EQ(app->settings_commands().get_config()["login_password"], "pw12");
    // displayText is what the field paints, while the record above holds the characters typed. The
    // star is checked by itself because Qt's usual mask character depends on the platform's style.
    EXPECT_EQ(password->displayText(), QStringLiteral("****"));
}

TEST_F(MainWindow, RefreshKeepsTheSelectedPositionWhenItStillExists) {
    set_jobs(std::vector<JobRecord>(4, JobRecord::object()));
    EXPECT_FALSE(selected_row());
    // Rows count from zero here, so this is the fourth and last of the four.
    table()->selectRow(3);

    // With two rows left, position 3 no longer exists. The selection must go away and not slip to
    // a neighbour, or the next command would act on a row the user never chose.
    set_jobs(std::vector<JobRecord>(2, JobRecord::object()));
    EXPECT_FALSE(selected_row());
    click_button("선택 행 복사");
    ASSERT_EQ(prompts->boxes.size(), 1u) << "the commands know that no row is selected";
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("선택 필요"));
    // Position 3 exists again, but a selection once lost stays lost.
    set_jobs(std::vector<JobRecord>(10, JobRecord::object()));
    EXPECT_FALSE(selected_row());

    // The same length before and after, so the position survives the refresh; the copy that
    // follows then adds one row to the ten.
    table()->selectRow(3);
    set_jobs(std::vector<JobRecord>(10, JobRecord::object()));
    EXPECT_EQ(selected_row(), 3);
    EXPECT_EQ(cell(0, kNumber), QStringLiteral("1"));
    click_button("선택 행 복사");
    EXPECT_EQ(row_count(), 11);
    // Still the one box from the refused copy above; this copy ran without asking or warning.
    EXPECT_EQ(prompts->boxes.size(), 1u);
}

TEST_F(MainWindow, ExtraHeightGoesToTheJobListAndTheLogWhoseShareTheUserDragsAndTheWindowKeeps) {
    // Settings, job list, run, log, the selected row's details.
    const auto heights = [&] {
        // The order is the one on screen, so index 1 is the job list and 3 the log. The size check
        // below guards these indexes against a band added or hidden.
        std::vector<int> bands;
        for (auto* box : in_reading_order<QGroupBox>(root.get())) bands.push_back(box->height());
        return bands;
    };
    const std::vector<int> start = heights();
    ASSERT_EQ(start.size(), 5u);
    root->resize(1200, 1020);
    // The new size reaches the bands only when the layout has run, so measuring straight after
    // resize could still give the old heights.
    ASSERT_TRUE(wait_until([&] { return heights() != start; }));
    const std::vector<int> grown = heights();
    EXPECT_EQ(grown[0], start[0]) << "the settings keep their height";
    EXPECT_EQ(grown[2], start[2]) << "the run band keeps its height";
    // The window grows from its preferred 820 to 1020, and these two bands must take up all 200
    // between them.
    EXPECT_EQ(grown[1] - start[1] + grown[3] - start[3], 200);
    // The splitter keeps the share the two had.
    EXPECT_GT(grown[1], start[1]);
    EXPECT_GT(grown[3], start[3]);

    auto* splitter = root->findChild<QSplitter*>(QStringLiteral("bands_splitter"));
    ASSERT_NE(splitter, nullptr);
    const QList<int> shares = splitter->sizes();
    // Fifty pixels move from one part to the other. The sum stays the same, so the splitter has no
    // reason to rescale the sizes it is given.
    splitter->setSizes({shares[0] + 50, shares[1] - 50});
    ASSERT_TRUE(wait_until([&] { return heights()[1] == grown[1] + 50; }));
    EXPECT_EQ(heights()[3], grown[3] - 50);

    // The next start opens as this one closes.
    root->move(40, 30);
    ASSERT_TRUE(root->close());
    // A closed window is hidden but not destroyed, so its geometry and heights can still be read;
    // they must be taken before the reset below.
    const QRect closed_at = root->geometry();
    const std::vector<int> closed_heights = heights();
    // Both objects go, so the second window cannot take its place or heights from the first in
    // memory, only from what was stored.
    app.reset();
    root.reset();
    SetUpWindowOnly();
    EXPECT_EQ(root->geometry(), closed_at);
    ASSERT_TRUE(wait_until([&] { return heights() == closed_heights; }));
}

// Works on plain rectangles without a window, so screens of other sizes can be tried. On 1920 x
// 1040 the window is centred: (1920 - 1200) / 2 = 360 and (1040 - 820) / 2 = 110. On 1366 x 728
// the height is cut to 728, which leaves y at 0. The last case starts at x 1920, as a second
// screen does, and the window must open there and not at 0.
TEST(WindowPlacement, OpensAtItsPreferredSizeOrTheScreensAvailableAreaWhicheverIsSmaller) {
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {360, 110, 1200, 820}},
        {{0, 0, 1366, 728}, {83, 0, 1200, 728}},
        {{0, 0, 1280, 680}, {40, 0, 1200, 680}},
        {{1920, 0, 1024, 600}, {1920, 0, 1024, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opening_geometry(kPreferredWindowSize, c.available), c.expected)
            << c.available.width() << "x" << c.available.height();
}

// The window at the sizes of budget laptops' screens, whole and less a task bar and a title bar,
// and on a desktop; with QT_SCALE_FACTOR=1.5 a second entry of the test list runs this at 150 %.
TEST_F(MainWindow, EveryBandAndTheResultColumnStayInViewOnALaptopScreen) {
    // Thirty rows are far more than the four the table must show, and the long failure text puts
    // the result column under pressure. The serials run from 100 to 129, so they are all equally
    // long.
    std::vector<JobRecord> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back({{"serial_no", "TV2640A" + std::to_string(100 + i)},
                        {"result_msg", "실패: 시리얼 항목(Start Work) 찾기 실패"}});
    set_jobs(rows);
    auto* pane = root->findChild<QPlainTextEdit*>(QStringLiteral("log_text"));
    // Only the status widget is looked up by name; its parent is taken as the run band.
    auto* run_band = root->findChild<QWidget*>(QStringLiteral("run_status"))->parentWidget();
    auto* details = root->findChild<QWidget*>(QStringLiteral("row_details"));

    for (const QSize size : {QSize(1366, 768), QSize(1280, 720), QSize(1366, 698), QSize(1280, 650),
                             QSize(1920, 1040)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        root->resize(size);
        // Qt does not shrink a window below its layout's minimum, so contents that need too much
        // room show up as a size that is never reached. The message then gives the minimum that
        // stood in the way.
        ASSERT_TRUE(wait_until([&] { return root->size() == size; }, 1000))
            << "the window cannot be made that small: " << root->minimumSizeHint().width() << "x"
            << root->minimumSizeHint().height();
        QCoreApplication::processEvents();
        const QRect window = root->rect();
        // The widget's rectangle is moved into the window's coordinates first; contains then fails
        // if even one edge lies outside.
        const auto inside = [&](QWidget* widget) {
            return window.contains(QRect(widget->mapTo(root.get(), QPoint()), widget->size()));
        };
        // The details pane's own fields scroll within it.
        for (auto* button : in_reading_order<QPushButton>(root.get()))
            if (!details->isAncestorOf(button)) {
                EXPECT_TRUE(inside(button)) << button->text().toStdString();
            }
        EXPECT_TRUE(inside(run_band));
        EXPECT_TRUE(inside(details));
        EXPECT_TRUE(inside(pane));
        // Being inside the window is not enough, since a pane could be squeezed to a strip; log
        // and table must each have room for four lines or rows.
        EXPECT_GE(pane->viewport()->height(), 4 * pane->fontMetrics().lineSpacing());
        EXPECT_GE(table()->viewport()->height(),
                  4 * table()->verticalHeader()->defaultSectionSize());

        // Every column of the first row, the result above all, without scrolling sideways.
        EXPECT_EQ(table()->horizontalScrollBar()->maximum(), 0);
        for (const int column : {kNumber, kSerial, kResult}) {
            const QRect box = table()->visualRect(table()->model()->index(0, column));
            EXPECT_TRUE(table()->viewport()->rect().contains(box)) << column;
            // The number needs little room, so 40 pixels do; serial and result must keep at least
            // 120 to stay readable.
            EXPECT_GE(box.width(), column == kNumber ? 40 : 120) << column;
        }
    }
    // Wider than the columns need, each has its own width and the result takes the rest.
    EXPECT_EQ(table()->horizontalHeader()->sectionSize(kNumber), 60);
    EXPECT_EQ(table()->horizontalHeader()->sectionSize(kSerial), 160);
    EXPECT_GT(table()->horizontalHeader()->sectionSize(kResult), 240);
}

TEST_F(MainWindow, LogPaneUsesAMonospaceFaceAndIsReadOnly) {
    const auto* pane = root->findChild<QPlainTextEdit*>(QStringLiteral("log_text"));
    EXPECT_TRUE(pane->isReadOnly());
    EXPECT_EQ(pane->font().pointSize(), 9);
    // This reads the family the font asks for first, not the one Qt resolves it to, so it holds on
    // a machine without that face.
    EXPECT_EQ(pane->font().families().front(), QStringLiteral("Consolas"));
}

TEST_F(MainWindow, EachRowIsColouredByItsResultsKind) {
    // The second member only names a group for this test. Rows of one group must share a colour,
    // and an empty name means no colour. A success that carries 확인 필요 in its parentheses belongs
    // with the rows to check, and a passed pre-check stays plain.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"성공", "success"},
        {"  성공", "success"},
        {"성공 (확인 필요: 완료 버튼 응답 없음)", "to check"},
        {"확인 필요: 저장 응답 없음", "to check"},
        {"실패: 시리얼 항목(Start Work) 찾기 실패", "failure"},
        {"점검: 첨부파일1 없음", "pre-check problem"},
        {"점검: 통과", ""},
        {"", ""},
    };
    std::vector<JobRecord> jobs;
    for (const auto& [result, kind] : rows) jobs.push_back({{"result_msg", result}});
    set_jobs(jobs);

    std::map<std::string, QColor> colour_of_kind;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const std::string kind = rows[static_cast<size_t>(row)].second;
        const QVariant background = table()->model()->index(row, kResult).data(Qt::BackgroundRole);
        EXPECT_EQ(table()->model()->index(row, kSerial).data(Qt::BackgroundRole), background)
            << "the whole row";
        // An invalid value leaves the background to the table itself, which is not the same as
        // painting it white.
        if (kind.empty()) {
            EXPECT_FALSE(background.isValid()) << rows[static_cast<size_t>(row)].first;
            continue;
        }
        // emplace inserts only when the kind is new and otherwise hands back the entry already
        // there. The first row of a kind thus sets its colour, and later ones, such as the 성공 with
        // leading blanks, are compared with it.
        const auto [known, added] = colour_of_kind.emplace(kind, background.value<QColor>());
        EXPECT_EQ(known->second, background.value<QColor>()) << kind;
    }
    // The set merges equal colours: the working row's and the four kinds' make 5, and any two
    // alike would leave 4 or fewer.
    std::set<QRgb> distinct{working_row_colour().rgb()};
    for (const auto& [kind, colour] : colour_of_kind) distinct.insert(colour.rgb());
    EXPECT_EQ(distinct.size(), 5u) << "four kinds and the working row, each its own colour";
}

TEST_F(MainWindow, DetailsPaneShowsAndEditsTheSelectedRowsOtherMembersAndMarksBadAttachments) {
    // The first row gets one good attachment, one path that is never created and one file that is
    // no PDF, so each outcome has its own field.
    const auto present = temp / "보고서.pdf";
    const auto text_file = temp / "notes.txt";
    std::ofstream(present) << "%PDF-1.4";
    std::ofstream(text_file) << "notes";
    const std::string problem = "점검: 첨부파일2 없음 — " + (temp / "gone.pdf").string();
    set_jobs({{{"serial_no", "TV2640A001"},
               {"file1", present.string()},
               {"file2", (temp / "gone.pdf").string()},
               {"file3", text_file.string()},
               {"result_msg", problem}},
              {{"serial_no", "TV2640A002"}}});
    // The pane names its widgets row_details_ plus the record's key, so the lookups below use the
    // same keys as the rows above.
    const auto entry = [&](const char* key) {
        return root->findChild<QLineEdit*>(QStringLiteral("row_details_") + key);
    };
    const auto label = [&](const QString& name) {
        return root->findChild<QLabel*>(QStringLiteral("row_details_") + name);
    };
    ASSERT_NE(entry("vis_cat"), nullptr);
    EXPECT_TRUE(entry("vis_cat")->isReadOnly()) << "no row selected";

    // The table marks the row by its number, and says what is wrong.
    const auto mark = [&](int row) {
        return table()->model()->index(row, kNumber).data(Qt::ToolTipRole).toString();
    };
    // The third attachment is wrong as well, but the tip names only the first problem; the other
    // comes up once this one is mended.
    EXPECT_EQ(mark(0), QStringLiteral("첨부파일2: 파일 없음"));
    EXPECT_EQ(mark(1), QString());

    click_cell(0, kNumber);
    EXPECT_FALSE(entry("vis_cat")->isReadOnly());
    // The row was given no such text, so this is the standard one, filled in when the list was
    // set.
    EXPECT_EQ(entry("handle")->text(), QStringLiteral("미터 확인"));
    EXPECT_EQ(label("file1")->text(), QStringLiteral("보고서.pdf"));
    EXPECT_EQ(label("file1")->toolTip(),
              QDir::toNativeSeparators(QString::fromStdString(temp.string())));
    // isHidden tells whether the label itself was hidden, whatever its parents do, so it does not
    // pass merely because the pane is out of view.
    EXPECT_TRUE(label("file1_problem")->isHidden());
    EXPECT_EQ(label("file2_problem")->text(), QStringLiteral("파일 없음"));
    EXPECT_EQ(label("file3_problem")->text(), QStringLiteral("PDF 아님"));
    EXPECT_EQ(label("result")->text(), QString::fromStdString(problem)) << "in full";

    // The cell editor's rules: stored without surrounding blanks; a cleared work text comes back
    // as the visit type's standard one.
    entry("vis_cat")->setFocus();
    // With everything selected, the typing replaces the old text and is not added to it.
    entry("vis_cat")->selectAll();
    type_text(entry("vis_cat"), QStringLiteral("  계획방문 "));
    // Return ends this edit and Tab ends the next one, so both ways of leaving a field are shown
    // to store it.
    QTest::keyClick(entry("vis_cat"), Qt::Key_Return);
    entry("handle")->setFocus();
    entry("handle")->selectAll();
    QTest::keyClick(entry("handle"), Qt::Key_Delete);
    QTest::keyClick(entry("handle"), Qt::Key_Tab);
    QCoreApplication::processEvents();

    // An attachment chosen anew; the mark moves to the one still wrong.
    prompts->file_answers.push_back(QString::fromStdString(present.string()));
    for (auto* button :
         root->findChild<QWidget*>(QStringLiteral("row_details"))->findChildren<QPushButton*>()) {
        // The pane's three buttons carry the same text, so only the accessible name tells them
        // apart. The file answer queued above is used up by this one click.
        if (button->accessibleName() == QStringLiteral("첨부파일2 선택"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(label("file2_problem")->isHidden());
    EXPECT_EQ(mark(0), QStringLiteral("첨부파일3: PDF 아님"));
    // Storing the new path refreshes the table, and the row being edited must stay selected
    // through that.
    EXPECT_EQ(selected_row(), 0);

    // The saved rows are read and not the widgets, which could show the right text without having
    // stored it.
    const std::vector<JobRecord> saved = saved_jobs();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["vis_cat"], "계획방문");
    EXPECT_EQ(saved[0]["handle"], "미터 확인");
    EXPECT_EQ(saved[0]["file2"], present.string());
    EXPECT_EQ(saved[1]["vis_cat"], "비서비스") << "the other row keeps its preset";
}

TEST_F(MainWindow, EveryControlTheKeyboardReachesHasANameAScreenReaderReads) {
    set_jobs({{{"serial_no", "TV2640A001"}}});
    // A selected row makes the details pane's fields editable, so they are checked in the state in
    // which they are used.
    table()->selectRow(0);
    int reached = 0;
    for (auto* widget : root->findChildren<QWidget*>()) {
        // focusPolicy is a set of bits: a widget that also takes clicks or the wheel still has the
        // Tab bit and is checked, while one that takes focus by click alone is skipped.
        if (!widget->isVisibleTo(root.get()) || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        ++reached;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    // Without this floor the test would pass if the filter above let hardly any widget through.
    EXPECT_GT(reached, 40);
}
