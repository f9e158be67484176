#pragma once
// The modal questions a command may ask: message boxes and file dialogs, and the one thing a
// command hands to the desktop: a folder to show. Tests script them.

#include <optional>

#include <QString>
#include <QStringList>

namespace tavno {

class Prompts {
  public:
    virtual ~Prompts() = default;

    virtual void warning(const QString& title, const QString& text) = 0;
    virtual void error(const QString& title, const QString& text) = 0;
    // A yes-or-no question; true for yes.
    virtual bool question(const QString& title, const QString& text) = 0;
    // A question with answers of its own, the last of them the one that changes nothing (also
    // Escape and the box's close button); the index of the answer given.
    virtual int choose(const QString& title, const QString& text, const QStringList& answers) = 0;
    // filters in the file dialog's form, e.g. "PDF (*.pdf);;모든 파일 (*)"; nullopt when cancelled.
    virtual std::optional<QString> open_file(const QString& title, const QString& filters) = 0;
    virtual QStringList open_files(const QString& title, const QString& filters) = 0;
    // default_suffix (without its dot) is added to a name the user gives without one, before the
    // dialog asks whether to replace an existing file of that name.
    virtual std::optional<QString> save_file(const QString& title, const QString& suggested_name,
                                             const QString& filters,
                                             const QString& default_suffix) = 0;
    // Shows the folder in the desktop's file manager; false when none could be started.
    virtual bool open_folder(const QString& path) = 0;
};

}  // namespace tavno
