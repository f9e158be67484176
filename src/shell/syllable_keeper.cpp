/*
 * Saves half-composed text in line edits by seeing the application's events before their targets
 * do. Each input method event leaves its preedit text in a property of the field, and an event
 * that ends the edit turns that text into a commit. The state lives on the field, so line edits do
 * not mix.
 */
#include "shell/syllable_keeper.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>

namespace tavno {

namespace {

// What the input method is composing in a field, as it last told the field.
constexpr const char* kComposing = "tavno_composing";

void commit_composing(QLineEdit* field) {
    const QString composing = field->property(kComposing).toString();
    if (composing.isEmpty()) return;
    // Cleared before sending, because sendEvent delivers at once and passes through this filter
    // too; an ending event raised meanwhile finds nothing to commit twice.
    field->setProperty(kComposing, QVariant());
    QInputMethodEvent commit;
    commit.setCommitString(composing);
    QCoreApplication::sendEvent(field, &commit);
    // The input method forgets the syllable it has handed over, so it never arrives twice.
    QGuiApplication::inputMethod()->reset();
}

bool ends_the_edit(const QEvent* event) {
    if (event->type() == QEvent::FocusOut) return true;
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<const QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

}  // namespace

SyllableKeeper::SyllableKeeper(QObject* parent) : QObject(parent) {
    // The application object must already exist here.
    QCoreApplication::instance()->installEventFilter(this);
}

SyllableKeeper::~SyllableKeeper() { QCoreApplication::instance()->removeEventFilter(this); }

bool SyllableKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::InputMethod && !ends_the_edit(event))
        return QObject::eventFilter(watched, event);
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::InputMethod) {
        const auto* composing = static_cast<QInputMethodEvent*>(event);
        // Each event overwrites the last text. A normal commit comes with an empty preedit, so a
        // later Enter adds nothing.
        field->setProperty(kComposing, composing->preeditString());
    } else {
        commit_composing(field);
    }
    // The original event still goes on to the field, which by now holds the committed syllable.
    return QObject::eventFilter(watched, event);
}

}  // namespace tavno
