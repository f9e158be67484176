#pragma once

#include <QLineEdit>

namespace tavno {

// The one-line editor placed over a table cell: Enter or Tab stores, Escape drops, focus loss
// stores.
class CellEditor : public QLineEdit {
    Q_OBJECT
  public:
    explicit CellEditor(QWidget* parent) : QLineEdit(parent) {}

  signals:
    void commit_requested();
    void cancel_requested();
    void focus_lost();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace tavno
