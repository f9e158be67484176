/*
 * Carries what a command has to tell the user to the log or to a message box. A Refusal thrown
 * inside unless_refused ends at its box; other exceptions pass on to the caller.
 */
#include "shell/command_context.hpp"

#include <utility>

#include <QString>

#include "jobs/refusal.hpp"
#include "shell/prompts.hpp"

namespace tavno {

CommandFeedback::CommandFeedback(Prompts& prompts, Log log)
    : prompts_(&prompts), log_(std::move(log)) {}

void CommandFeedback::log(const std::string& line) const { log_(line); }

void CommandFeedback::show_refusal(const Refusal& refusal) const {
    const QString title = QString::fromStdString(refusal.title());
    const QString text = QString::fromUtf8(refusal.what());
    // Kinds other than warning share the error box.
    if (refusal.kind() == Refusal::Kind::warning)
        prompts_->warning(title, text);
    else
        prompts_->error(title, text);
}

void CommandFeedback::unless_refused(const std::function<void()>& command) const {
    try {
        command();
    } catch (const Refusal& refusal) {
        show_refusal(refusal);
    }
}

}  // namespace tavno
