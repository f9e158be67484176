// The real save dialog, driven as a user drives it: a name typed without its suffix gets the
// default one, and a file of that name is replaced only after the dialog asked.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "shell/qt_prompts.hpp"

using namespace tavno;

TEST(QtPrompts, SaveDialogAddsTheSuffixThenAsksBeforeReplacing) {
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("설정.json")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QWidget window;
    QtPrompts prompts(&window);

    // Each time the dialog is up the name goes in without its suffix; the question is answered
    // no, then yes.
    std::deque<QMessageBox::StandardButton> answers = {QMessageBox::No, QMessageBox::Yes};
    QStringList questions;
    bool done = false;
    std::function<void()> drive = [&] {
        if (done) return;
        QTimer::singleShot(20, &window, drive);
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && !answers.empty()) {
            questions << box->text();
            QAbstractButton* button = box->button(answers.front());
            answers.pop_front();
            button->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(folder.filePath(QStringLiteral("설정")));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    };
    QTimer::singleShot(0, &window, drive);

    const std::optional<QString> chosen =
        prompts.save_file(QStringLiteral("설정 저장"), {},
                          QStringLiteral("JSON (*.json);;모든 파일 (*)"), QStringLiteral("json"));
    done = true;

    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("설정.json")));
    ASSERT_EQ(questions.size(), 2) << "after no, the dialog stays and asks again";
    EXPECT_TRUE(questions[0].contains(QStringLiteral("설정.json"))) << questions[0].toStdString();
}
