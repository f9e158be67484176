/*
 * Puts the questions of Prompts to the user as Qt message boxes and file dialogs, and opens
 * folders through the desktop.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/prompts.hpp"

namespace tavno {

// Real boxes and dialogs, modal over the main window.
class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent) : parent_(parent) {}

    void warning(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    bool question(const QString& title, const QString& text) override;
    // answers must not be empty: its last entry becomes both the default and the Escape button.
    int choose(const QString& title, const QString& text, const QStringList& answers) override;
    std::optional<QString> open_file(const QString& title, const QString& filters) override;
    QStringList open_files(const QString& title, const QString& filters) override;
    std::optional<QString> save_file(const QString& title, const QString& suggested_name,
                                     const QString& filters,
                                     const QString& default_suffix) override;
    bool open_folder(const QString& path) override;

  private:
    // Not owned; turns null when the widget is destroyed, and boxes then open without a parent.
    QPointer<QWidget> parent_;
};

}  // namespace tavno
