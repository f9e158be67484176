#pragma once
// A shown main window with scripted prompts, found and driven the way a user finds and drives
// it: widgets by their text or name, the job list through the table and the settings file.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scripted_prompts.hpp"
#include "shell/app.hpp"
#include "shell/app_seams.hpp"
#include "shell/window_placement.hpp"

namespace tavno::testing {

// Display columns of the job table.
constexpr int kNumber = 0;
constexpr int kSerial = 1;
constexpr int kMoveTime = 2;
constexpr int kArrival = 3;
constexpr int kFinish = 4;
constexpr int kHandle = 6;
constexpr int kColourMeter = 7;
constexpr int kConfirmer = 9;
constexpr int kResult = 10;

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        temp = std::filesystem::temp_directory_path() /
               ("tavno-shell-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(temp);
        // The program keeps its files in the working folder: the test's own, never the build's.
        previous_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(temp);
        // Every test's window opens as the first start's does.
        forget_window_place();
        SetUpWindowOnly();
    }

    // A new main window and App, as a start of the program makes them; the questions asked at
    // start get these answers.
    void SetUpWindowOnly(std::deque<bool> answers_at_start = {}) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        scripted->question_answers = std::move(answers_at_start);
        prompts = scripted.get();
        root = std::make_unique<QMainWindow>();
        app = std::make_unique<App>(root.get(), std::move(scripted));
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    void TearDown() override {
        app.reset();
        root.reset();
        std::filesystem::current_path(previous_dir_);
        std::filesystem::remove_all(temp);
    }

    AppSeams seams() { return AppSeams(*app); }
    // The log lines and results queued so far, into the window at once.
    void pump_now() { seams().pump_now(); }

    // Processes events until the condition holds or a few seconds pass.
    static bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
        return true;
    }

    // The log pane's messages without their time stamps.
    QStringList log_messages() const {
        const auto* pane = root->findChild<QPlainTextEdit*>(QStringLiteral("log_text"));
        QStringList messages;
        for (const QString& line : pane->toPlainText().split('\n', Qt::SkipEmptyParts))
            messages << line.mid(QStringLiteral("[00:00:00] ").size());
        return messages;
    }

    // Clicks the window's button with that text, as the user would.
    void click_button(const QString& text) {
        for (auto* button : root->findChildren<QPushButton*>())
            if (button->text() == text) return QTest::mouseClick(button, Qt::LeftButton);
        FAIL() << "no button " << text.toStdString();
    }

    // Types text as key presses; Hangul arrives as committed text, as an input method delivers it.
    static void type_text(QWidget* widget, const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(widget, &press);
            QCoreApplication::sendEvent(widget, &release);
        }
    }

    // The entry of a settings or bulk field.
    QLineEdit* field(const char* key) const {
        auto* entry = root->findChild<QLineEdit*>(QString::fromUtf8(key));
        EXPECT_NE(entry, nullptr) << key;
        return entry;
    }

    QTableView* table() const { return root->findChild<QTableView*>(QStringLiteral("job_table")); }
    int row_count() const { return table()->model()->rowCount(); }
    QString cell(int row, int column) const {
        return table()->model()->index(row, column).data().toString();
    }
    std::optional<int> selected_row() const {
        std::optional<int> first;
        for (const QModelIndex& index : table()->selectionModel()->selectedRows())
            if (!first || index.row() < *first) first = index.row();
        return first;
    }
    // The cell editor open over the table, if any.
    QLineEdit* open_editor() const {
        for (auto* entry : table()->viewport()->findChildren<QLineEdit*>())
            if (entry->isVisible()) return entry;
        return nullptr;
    }

    // Clicks a cell of the table, which opens its editor where the column can be edited.
    void click_cell(int row, int column) {
        const QModelIndex index = table()->model()->index(row, column);
        table()->scrollTo(index);
        const QPoint centre = table()->visualRect(index).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
    }

    void type_into_editor(const QString& text, Qt::Key finish) {
        QLineEdit* editor = open_editor();
        ASSERT_NE(editor, nullptr);
        type_text(editor, text);
        QTest::keyClick(editor, finish);
        QCoreApplication::processEvents();
    }

    // Replaces the job list the way a user can: by loading a settings file that holds the rows.
    void set_jobs(const std::vector<JobRecord>& rows) {
        const auto file = temp / ("jobs-" + std::to_string(++files_) + ".json");
        std::ofstream(file) << nlohmann::ordered_json{{"jobs", rows}}.dump();
        prompts->file_answers.push_back(QString::fromStdString(file.string()));
        // A list that holds rows asks first; the answer is to replace them.
        const bool asks = row_count() > 0;
        if (asks) prompts->choice_answers.push_back(0);
        const size_t boxes = prompts->boxes.size();
        click_button(QStringLiteral("설정 불러오기"));
        ASSERT_EQ(prompts->boxes.size(), boxes + (asks ? 1 : 0))
            << prompts->boxes.back().text.toStdString();
        // The tests count the boxes their own steps show.
        if (asks) prompts->boxes.pop_back();
    }

    // Every member of every row, as the saved settings file holds them.
    std::vector<JobRecord> saved_jobs() {
        const auto file = temp / ("saved-" + std::to_string(++files_) + ".json");
        prompts->file_answers.push_back(QString::fromStdString(file.string()));
        click_button(QStringLiteral("설정 저장"));
        std::ifstream in(file);
        const auto document = nlohmann::ordered_json::parse(in, nullptr, false);
        if (!document.is_object() || !document.contains("jobs")) {
            ADD_FAILURE() << "the settings were not saved";
            return {};
        }
        return document["jobs"].get<std::vector<JobRecord>>();
    }

    std::unique_ptr<QMainWindow> root;
    std::unique_ptr<App> app;
    ScriptedPrompts* prompts = nullptr;
    std::filesystem::path temp;

  private:
    int files_ = 0;
    std::filesystem::path previous_dir_;
};

}  // namespace tavno::testing
