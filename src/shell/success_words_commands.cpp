#include "shell/success_words_commands.hpp"

#include <string>
#include <utility>

#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "portal/dialog_words.hpp"
#include "shell/prompts.hpp"

namespace tavno {

namespace {

constexpr const char* kTitle = "성공 문구 기억";

std::string press_words(AnsweredPress press) {
    return press == AnsweredPress::save ? "저장" : "완료";
}

// What the press's success means to the run, in the question's last sentence.
std::string press_done(AnsweredPress press) {
    return press == AnsweredPress::save ? "저장된" : "완료된";
}

}  // namespace

SuccessWordsCommands::SuccessWordsCommands(Context context) : ctx_(std::move(context)) {}

std::optional<AnsweredPress> SuccessWordsCommands::press_to_teach(size_t row) const {
    if (row >= ctx_.jobs.size()) return std::nullopt;
    const RowResult& result = ctx_.jobs.result(row);
    // Blank words would match every box after the press.
    if (!result.unplaced || trimmed(result.reason).empty()) return std::nullopt;
    return result.unplaced;
}

void SuccessWordsCommands::teach_row_words(size_t row) {
    const std::optional<AnsweredPress> press = press_to_teach(row);
    if (!press) return;
    const std::string words = trimmed(ctx_.jobs.result(row).reason);
    const std::string of_press = press_words(*press);
    ctx_.feedback.unless_refused([&] {
        // A refusal word wins over any success word when a box is read: taught, such words
        // would never count, and would only mislead whoever reads the settings file.
        if (dialog_reports_error(words))
            throw Refusal(Refusal::Kind::warning, kTitle,
                          "이 알림에는 포털이 거절할 때 쓰는 말이 들어 있어 " + of_press +
                              " 성공으로 기억할 수 없습니다:\n\n" + words);
        if (box_meaning("alert", words, *press, ctx_.taught) == BoxMeaning::success)
            throw Refusal(Refusal::Kind::warning, kTitle,
                          "이미 " + of_press + " 성공으로 아는 알림입니다:\n\n" + words);
        const std::string question = "포털이 " + of_press + " 뒤에 띄운 알림:\n\n" + words +
                                     "\n\n이 알림을 " + of_press +
                                     " 성공으로 기억할까요? 다음 실행부터 이 말이 든 알림은 " +
                                     press_done(*press) + " 것으로 봅니다.";
        if (!ctx_.feedback.prompts().question(QString::fromUtf8(kTitle),
                                              QString::fromStdString(question)))
            return;
        ctx_.taught.of(*press).push_back(words);
        ctx_.feedback.log(of_press + " 성공 문구로 기억함: " + words +
                          " ('설정 저장'을 누르면 설정 파일에 남습니다)");
    });
}

QString teach_words_label(AnsweredPress press) {
    return QStringLiteral("이 알림을 %1 성공으로 기억")
        .arg(QString::fromStdString(press_words(press)));
}

}  // namespace tavno
