#include "shell/log_panel.hpp"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavno {

namespace {

constexpr int kVisibleLines = 11;
// The pane keeps the newest lines only: a long session's log would otherwise grow without end.
constexpr int kKeptLines = 10000;
// When the window is too short for every band, the log still shows a few lines.
constexpr int kLeastVisibleLines = 6;

// The log keeps its classic console face where the machine has it, any monospace font elsewhere.
QFont log_font() {
    QFont font(QStringLiteral("Consolas"), 9);
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("NanumGothicCoding"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// A read-only text pane that asks for a fixed number of text lines.
class LogPane : public QPlainTextEdit {
  public:
    explicit LogPane(int lines) : lines_(lines) {}
    QSize sizeHint() const override {
        const int height = fontMetrics().lineSpacing() * lines_ + 2 * frameWidth() +
                           static_cast<int>(2 * document()->documentMargin());
        return {QPlainTextEdit::sizeHint().width(), height};
    }

  private:
    int lines_;
};

}  // namespace

LogPanel::LogPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("로그"), parent), log_text_(new LogPane(kVisibleLines)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    log_text_->setObjectName(QStringLiteral("log_text"));
    log_text_->setAccessibleName(QStringLiteral("로그"));
    log_text_->setReadOnly(true);
    log_text_->setFont(log_font());
    log_text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The pane's own limit drops the oldest lines as new ones come, at no cost per line kept.
    log_text_->setMaximumBlockCount(kKeptLines);
    log_text_->setMinimumHeight(log_text_->fontMetrics().lineSpacing() * kLeastVisibleLines);
    column->addWidget(log_text_);
}

void LogPanel::append(const QString& lines) {
    log_text_->appendPlainText(lines);
    QScrollBar* bar = log_text_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace tavno
