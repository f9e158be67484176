// The run band's commands by key: each key presses its button as a click does, wherever the
// keyboard is in the window, and does nothing while the button is disabled.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QSignalSpy>

#include "app_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

struct BandKey {
    const char* button;
    Qt::Key letter;
};

const BandKey kBandKeys[] = {
    {"사전 점검", Qt::Key_P},   {"중지", Qt::Key_S},           {"실패 행 다시 실행", Qt::Key_R},
    {"이어서 실행", Qt::Key_C}, {"실행 기록 폴더", Qt::Key_O}, {"결과 내보내기", Qt::Key_E},
};

class RunBandKeys : public AppFixture {
  protected:
    QPushButton* button(const char* text) const {
        for (auto* found : root->findChildren<QPushButton*>())
            if (found->text() == QString::fromUtf8(text)) return found;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    // Presses each button's key where the keyboard is, in turn; `runs` says whether the
    // button's command runs. A button its key presses is down at once and clicks a moment
    // later; a disabled one is never down.
    struct Press {
        const char* button;
        bool runs;
    };
    void press_keys(std::initializer_list<Press> presses) {
        for (const auto& [text, runs] : presses) {
            SCOPED_TRACE(text);
            QPushButton* target = button(text);
            ASSERT_NE(target, nullptr);
            const auto* key = std::find_if(
                std::begin(kBandKeys), std::end(kBandKeys),
                [&](const BandKey& band_key) { return std::string_view(band_key.button) == text; });
            ASSERT_NE(key, std::end(kBandKeys));
            EXPECT_EQ(target->isEnabled(), runs);
            QSignalSpy clicks(target, &QPushButton::clicked);
            QWidget* keyboard = QApplication::focusWidget();
            ASSERT_NE(keyboard, nullptr);
            QTest::keyClick(keyboard, key->letter, Qt::AltModifier);
            EXPECT_EQ(target->isDown(), runs);
            if (runs) {
                EXPECT_TRUE(wait_until([&] { return clicks.count() == 1; }));
            }
            EXPECT_EQ(clicks.count(), runs ? 1 : 0);
        }
    }
};

}  // namespace

TEST_F(RunBandKeys, EachButtonTellsItsKeyAndKeepsItsWords) {
    for (const auto& [text, letter] : kBandKeys) {
        SCOPED_TRACE(text);
        QPushButton* target = button(text);
        ASSERT_NE(target, nullptr);
        const QString key = QKeySequence(Qt::ALT | letter).toString(QKeySequence::NativeText);
        EXPECT_TRUE(target->toolTip().endsWith(QStringLiteral(" (") + key + QLatin1Char(')')))
            << target->toolTip().toStdString();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->text(QAccessible::Description).contains(key));
    }
}

TEST_F(RunBandKeys, AKeyRunsItsCommandOnlyWhileItsButtonIsEnabled) {
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));

    // An empty list: nothing to run again, go on with or stop. The keyboard is on the table.
    table()->setFocus();
    press_keys({{"사전 점검", true},
                {"중지", false},
                {"실패 행 다시 실행", false},
                {"이어서 실행", false},
                {"실행 기록 폴더", true},
                {"결과 내보내기", true}});
    ASSERT_FALSE(prompts->boxes.empty());
    EXPECT_EQ(prompts->boxes.front().text, QStringLiteral("작업 목록이 비어 있습니다."));

    // A failed row and one without a result; the keyboard in a cell's editor.
    set_jobs({{{"serial_no", "TV2640A001"}, {"result_msg", "실패: 시리얼 항목 찾기 실패"}},
              {{"serial_no", "TV2640A002"}}});
    // The band looks at the rows at the pump's next tick.
    pump_now();
    click_cell(1, kConfirmer);
    ASSERT_NE(open_editor(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), open_editor());
    prompts->boxes.clear();
    // Browser work holds the worker, so the run "이어서 실행" starts waits behind it.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    seams().run_async([held] {
        while (*held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    press_keys({{"중지", false}, {"실패 행 다시 실행", true}, {"이어서 실행", true}});
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("실패 행 다시 실행"))
        << "answered no, as an unscripted question is";

    // The run has the list: no key starts another, the stop key stops it.
    pump_now();
    press_keys({{"사전 점검", false},
                {"실패 행 다시 실행", false},
                {"이어서 실행", false},
                {"중지", true},
                {"결과 내보내기", true}});
    *held = false;
    EXPECT_TRUE(wait_until([&] {
        pump_now();
        return button("사전 점검")->isEnabled();
    }));
}
