#include "shell/qt_prompts.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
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
