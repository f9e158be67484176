/*
 * Looks up a button in a built row, adds a label with its bound entry, and turns characters into a
 * pixel width.
 */
#include "shell/panel_parts.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "shell/field_var.hpp"

namespace tavno {

// The stretch at the row's end is no widget and gives null.
QPushButton* button_in(QHBoxLayout* row, int index) {
    return qobject_cast<QPushButton*>(row->itemAt(index)->widget());
}

QLineEdit* add_labelled_entry(QGridLayout* grid, const QString& label, const std::string& key,
                              FieldVar& var, int row, int column) {
    grid->addWidget(new QLabel(label), row, column, Qt::AlignLeft | Qt::AlignVCenter);
    auto* entry = new QLineEdit;
    entry->setObjectName(QString::fromStdString(key));
    // A screen reader names the field by its label.
    entry->setAccessibleName(label);
    var.bind(entry);
    return entry;
}

// At 7 pixels a character, 10 characters give 82.
int chars_to_pixels(const QWidget* widget, int chars) {
    return chars * widget->fontMetrics().averageCharWidth() + 12;
}

}  // namespace tavno
