#pragma once
// The log band: the session's newest 10,000 log lines, in a read-only pane that follows the
// newest.

#include <QGroupBox>

class QPlainTextEdit;

namespace tavno {

class LogPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit LogPanel(QWidget* parent = nullptr);

    // Appends one line, or a block of lines joined by line breaks, and scrolls to the end.
    void append(const QString& lines);

  private:
    QPlainTextEdit* log_text_;
};

}  // namespace tavno
