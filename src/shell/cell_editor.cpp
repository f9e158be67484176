#include "shell/cell_editor.hpp"

#include <QKeyEvent>

namespace tavno {

void CellEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit commit_requested();
            return;
        case Qt::Key_Escape:
            emit cancel_requested();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

bool CellEditor::event(QEvent* event) {
    // Tab would only move the table's current cell under the editor: it stores, as Enter does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            emit commit_requested();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focus_lost();
}

}  // namespace tavno
