#pragma once
// A shown main window with scripted prompts, and ways to wait for the worker and the pump.

#include <chrono>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scripted_prompts.hpp"
#include "shell/app.hpp"

namespace tavno::testing {

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override { SetUpWindowOnly(); }

    // A new main window and App, as a start of the program makes them.
    void SetUpWindowOnly() {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        root = std::make_unique<QMainWindow>();
        app = std::make_unique<App>(root.get(), std::move(scripted));
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    void TearDown() override {
        app.reset();
        root.reset();
    }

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
        QStringList messages;
        for (const QString& line : app->log_text->toPlainText().split('\n', Qt::SkipEmptyParts))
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

    void set_jobs(const std::vector<JobRecord>& rows) {
        app->jobs.clear();
        for (const auto& row : rows) app->jobs.push_back(app->_normalize_job(row));
        app->_refresh_jobs_tree();
    }

    std::unique_ptr<QMainWindow> root;
    std::unique_ptr<App> app;
    ScriptedPrompts* prompts = nullptr;
};

}  // namespace tavno::testing
