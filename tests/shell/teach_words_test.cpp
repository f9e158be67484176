// A row that ended on portal words the run could not place offers to teach them as the success of
// the press they answered, in the details pane and in the table's menu; what is taught goes into
// every settings record the window builds and into the settings file.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "app_fixture.hpp"
#include "jobs/success_words.hpp"
#include "shell/settings_commands.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

// The portal's own words stand after "포털: " up to the closing parenthesis, and the text before
// them says which press they answered. The first result yields 접수 내용이 반영되었습니다 for the save, the
// second 마감 처리됨 for the completion.
constexpr const char* kUnplacedSave = "실패: 저장 확인 못 함 (포털: 접수 내용이 반영되었습니다)";
constexpr const char* kUnplacedCompletion = "확인 필요: 완료 응답 확인 못 함 (포털: 마감 처리됨)";
const QString kTeachSave = QStringLiteral("이 알림을 저장 성공으로 기억");
const QString kTeachCompletion = QStringLiteral("이 알림을 완료 성공으로 기억");

class TeachWords : public AppFixture {
  protected:
    // One row with that result, selected as a click on its number selects it.
    void show_row_with_result(const char* result) {
        set_jobs({{{"serial_no", "TV2640A001"}, {"result_msg", result}}});
        click_cell(0, kNumber);
        pump_now();
        // The tests count boxes from here, so one shown while the row was being set up cannot be
        // mistaken for the answer to a press.
        prompts->boxes.clear();
    }

    // The button is expected to exist even when there is nothing to teach; it is then hidden.
    // Callers therefore test its visibility, and null means that the pane has no such button.
    QPushButton* pane_offer() const {
        return root->findChild<QPushButton*>(QStringLiteral("row_details_teach"));
    }

    // The menu a right click on the row's serial opens, as the desktop asks for it; none when
    // nothing opens.
    QMenu* open_row_menu(int row) {
        // visualRect answers in the viewport's coordinates, so the event goes to the viewport and
        // not to the table, with the same point mapped to the screen beside it.
        const QPoint at = table()->visualRect(table()->model()->index(row, kSerial)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table()->viewport()->mapToGlobal(at));
        // sendEvent returns after the handler has run, so the menu must already be open by then. A
        // handler that opened it with QMenu::exec would hold the test here until the menu closed.
        QCoreApplication::sendEvent(table()->viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // ASSERT_EQ needs a function that returns void, and a failure leaves this helper alone, not
    // the test that called it. The click goes through the entry's rectangle, so a disabled entry
    // would not be triggered.
    static void choose_only_entry(QMenu* menu) {
        ASSERT_EQ(menu->actions().size(), 1);
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().front()).center());
    }

    // Asks for a new settings record at each call, so it shows what the window would hand out now
    // and not a copy kept from before the press.
    SuccessWords taught() const { return success_words_of(app->settings_commands().get_config()); }
};

}  // namespace

TEST_F(TeachWords, OnlyARowThatEndedOnWordsTheRunCouldNotPlaceOffersThem) {
    const struct {
        const char* result;
        // An empty offer stands for two expectations at once: a hidden button in the pane and no
        // menu at all on a right click.
        QString offer;  // empty: none
    } cases[] = {
        {kUnplacedSave, kTeachSave},
        {kUnplacedCompletion, kTeachCompletion},
        {"실패: 저장 실패 (포털: HTTP 503 · 저장 중 오류가 발생했습니다.)", {}},
        {"확인 필요: 완료 버튼을 누른 뒤 응답 없음", {}},
        {"성공", {}},
        {"", {}},
        // Blank words would match every box.
        {"실패: 저장 확인 못 함 (포털: )", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        show_row_with_result(c.result);
        ASSERT_NE(pane_offer(), nullptr);
        EXPECT_EQ(pane_offer()->isVisibleTo(root.get()), !c.offer.isEmpty());
        QMenu* menu = open_row_menu(0);
        if (c.offer.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        EXPECT_EQ(pane_offer()->text(), c.offer);
        EXPECT_TRUE(pane_offer()->isEnabled());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), c.offer);
        EXPECT_TRUE(menu->actions().front()->isEnabled());
        // An open popup would still be the active one in the next case, and open_row_menu would
        // return it for a row that offers nothing.
        menu->close();
    }
}

TEST_F(TeachWords, YesTeachesThePressesWordsNoAndRefusalsTeachNothingAndTheRowKeepsItsResult) {
    const struct {
        const char* what;
        const char* result;
        bool from_menu;
        bool answer;
        QString box;  // the box's kind
        // Save words come first, completion words second.
        SuccessWords taught;
        QString logged;  // empty: nothing
    } cases[] = {
        {"yes in the pane",
         kUnplacedSave,
         false,
         true,
         "question",
         {{"접수 내용이 반영되었습니다"}, {}},
         "저장 성공 문구로 기억함: 접수 내용이 반영되었습니다 ('설정 저장'을 누르면 설정 파일에 "
         "남습니다)"},
        {"yes in the menu",
         kUnplacedCompletion,
         true,
         true,
         "question",
         {{}, {"마감 처리됨"}},
         "완료 성공 문구로 기억함: 마감 처리됨 ('설정 저장'을 누르면 설정 파일에 남습니다)"},
        {"no", kUnplacedSave, true, false, "question", {}, {}},
        {"a refusal's words",
         "실패: 저장 확인 못 함 (포털: 접수 중 오류가 있었습니다)",
         false,
         true,
         "warning",
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This also clears what the case before taught: the second case expects its completion
        // words alone, though the first one taught save words.
        show_row_with_result(c.result);
        const QStringList log_before = log_messages();
        // Assigning replaces the whole queue, so a yes that was never asked for, as in the refusal
        // case, cannot answer a later question.
        prompts->question_answers = {c.answer};
        if (c.from_menu) {
            QMenu* menu = open_row_menu(0);
            ASSERT_NE(menu, nullptr);
            choose_only_entry(menu);
        } else {
            QTest::mouseClick(pane_offer(), Qt::LeftButton);
        }
        pump_now();

        // One press shows one box. For a refusal's words that is a warning in place of the
        // question, so the scripted yes changes nothing.
        ASSERT_EQ(prompts->boxes.size(), 1u);
        EXPECT_EQ(prompts->boxes[0].kind, c.box);
        EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("성공 문구 기억"));
        const std::string words = read_stored_result(c.result).reason;
        EXPECT_TRUE(prompts->boxes[0].text.contains("\n\n" + QString::fromStdString(words)))
            << "the exact words: " << prompts->boxes[0].text.toStdString();
        EXPECT_EQ(taught(), c.taught);
        // Only the lines added since log_before was taken count; with nothing taught there must be
        // none.
        const QStringList new_lines = log_messages().mid(log_before.size());
        EXPECT_EQ(new_lines, c.logged.isEmpty() ? QStringList{} : QStringList{c.logged});
        EXPECT_EQ(cell(0, kResult), QString::fromUtf8(c.result));
        EXPECT_TRUE(pane_offer()->isVisible()) << "the row still offers its words";
    }
}

TEST_F(TeachWords, TaughtWordsAreNotTaughtTwiceAndTravelInTheSettingsFile) {
    show_row_with_result(kUnplacedSave);
    prompts->question_answers = {true};
    QTest::mouseClick(pane_offer(), Qt::LeftButton);
    const SuccessWords once{{"접수 내용이 반영되었습니다"}, {}};
    ASSERT_EQ(taught(), once);

    prompts->boxes.clear();
    // With a yes ready, only the check for known words can keep the list as it was; an unscripted
    // question would be answered no and hide a missing check.
    prompts->question_answers = {true};
    QTest::mouseClick(pane_offer(), Qt::LeftButton);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts->boxes[0].text,
              QStringLiteral("이미 저장 성공으로 아는 알림입니다:\n\n접수 내용이 반영되었습니다"));
    EXPECT_EQ(taught(), once);

    const auto saved = temp / "taught.json";
    prompts->file_answers.push_back(QString::fromStdString(saved.string()));
    click_button(QStringLiteral("설정 저장"));
    // Parsing without exceptions turns a missing or broken file into a discarded value, which is
    // no object, so the next assertion reports it.
    std::ifstream in(saved);
    const auto document = nlohmann::ordered_json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(success_words_of(document["config"]), once);

    // A file from before words were taught brings none; the saved one brings them back.
    show_row_with_result(kUnplacedSave);
    EXPECT_EQ(taught(), SuccessWords{});
    prompts->file_answers.push_back(QString::fromStdString(saved.string()));
    prompts->choice_answers.push_back(0);
    click_button(QStringLiteral("설정 불러오기"));
    EXPECT_EQ(taught(), once);
}

TEST_F(TeachWords, NothingIsOfferedWhileARunHoldsTheList) {
    show_row_with_result(kUnplacedSave);
    // Browser work holds the worker, so the run "실패 행 다시 실행" starts waits behind it.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    seams().run_async([held] {
        while (*held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    prompts->question_answers = {true};
    click_button(QStringLiteral("실패 행 다시 실행"));
    pump_now();

    // A run disables the offer but does not take it away: the button is still found and the menu
    // still opens, with its entry greyed.
    EXPECT_FALSE(pane_offer()->isEnabled());
    QMenu* menu = open_row_menu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    menu->close();

    *held = false;
    // The offer comes back once the waiting run has ended too, not at the moment the worker is
    // released, so the test polls and pumps the window's events meanwhile.
    ASSERT_TRUE(wait_until([&] {
        pump_now();
        return pane_offer()->isEnabled();
    }));
}
