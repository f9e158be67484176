#pragma once
// Prompts answered from a script, with every box recorded for the test to check.

#include <deque>
#include <vector>

#include <QFileInfo>

#include "shell/prompts.hpp"

namespace tavno::testing {

struct ShownBox {
    QString kind;  // "warning", "error", "question" or "choice"
    QString title;
    QString text;
};

class ScriptedPrompts : public Prompts {
  public:
    std::vector<ShownBox> boxes;
    std::deque<std::optional<QString>> file_answers;  // nullopt: the dialog was cancelled
    std::deque<QStringList> files_answers;
    // Unscripted questions are answered no.
    std::deque<bool> question_answers;
    // Unscripted choices take the last answer, the one that changes nothing.
    std::deque<int> choice_answers;
    // The folders a command asked the desktop to show.
    std::vector<QString> opened_folders;

    void warning(const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("warning"), title, text});
    }
    void error(const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("error"), title, text});
    }
    bool question(const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("question"), title, text});
        if (question_answers.empty()) return false;
        const bool answer = question_answers.front();
        question_answers.pop_front();
        return answer;
    }
    int choose(const QString& title, const QString& text, const QStringList& answers) override {
        boxes.push_back({QStringLiteral("choice"), title, text});
        if (choice_answers.empty()) return static_cast<int>(answers.size()) - 1;
        const int answer = choice_answers.front();
        choice_answers.pop_front();
        return answer;
    }
    std::optional<QString> open_file(const QString&, const QString&) override {
        return next_file();
    }
    QStringList open_files(const QString&, const QString&) override {
        if (files_answers.empty()) return {};
        QStringList answer = files_answers.front();
        files_answers.pop_front();
        return answer;
    }
    // Like the real dialog, adds the default suffix to a name without one.
    std::optional<QString> save_file(const QString&, const QString&, const QString&,
                                     const QString& default_suffix) override {
        auto answer = next_file();
        if (answer && QFileInfo(*answer).suffix().isEmpty()) *answer += '.' + default_suffix;
        return answer;
    }

    bool open_folder(const QString& path) override {
        opened_folders.push_back(path);
        return true;
    }

  private:
    std::optional<QString> next_file() {
        if (file_answers.empty()) return std::nullopt;
        auto answer = file_answers.front();
        file_answers.pop_front();
        return answer;
    }
};

}  // namespace tavno::testing
