#include "shell/qt_prompts.hpp"

#include <algorithm>
#include <vector>

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tavno {

void QtPrompts::warning(const QString& title, const QString& text) {
    QMessageBox::warning(parent_, title, text);
}

void QtPrompts::error(const QString& title, const QString& text) {
    QMessageBox::critical(parent_, title, text);
}

bool QtPrompts::question(const QString& title, const QString& text) {
    // No is the default, so a stray Enter never ends a run.
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

int QtPrompts::choose(const QString& title, const QString& text, const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent_);
    std::vector<QPushButton*> buttons;
    for (const QString& answer : answers)
        buttons.push_back(box.addButton(answer, QMessageBox::ActionRole));
    // The answer that changes nothing is where a stray Enter or Escape lands.
    box.setDefaultButton(buttons.back());
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    if (chosen == buttons.end()) return static_cast<int>(answers.size()) - 1;
    return static_cast<int>(chosen - buttons.begin());
}

std::optional<QString> QtPrompts::open_file(const QString& title, const QString& filters) {
    const QString path = QFileDialog::getOpenFileName(parent_, title, {}, filters);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QStringList QtPrompts::open_files(const QString& title, const QString& filters) {
    return QFileDialog::getOpenFileNames(parent_, title, {}, filters);
}

std::optional<QString> QtPrompts::save_file(const QString& title, const QString& suggested_name,
                                            const QString& filters, const QString& default_suffix) {
    // The static helper has no default suffix; a suffix added after it returns would replace a
    // file the dialog never asked about.
    QFileDialog dialog(parent_, title, suggested_name, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

bool QtPrompts::open_folder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace tavno
