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

void CellEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focus_lost();
}

}  // namespace tavno
