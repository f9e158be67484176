#pragma once
// The pieces the window's bands are built from, so that every band looks alike.

#include <initializer_list>
#include <string>
#include <utility>

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

class QGridLayout;
class QLineEdit;

namespace tavno {

class FieldVar;

// A row of buttons, left to right with room to spare at the right end; each button emits its
// signal of the band when clicked.
template <typename Band>
QHBoxLayout* button_row(Band* band,
                        std::initializer_list<std::pair<QString, void (Band::*)()>> buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const auto& [text, clicked] : buttons) {
        auto* button = new QPushButton(text);
        QObject::connect(button, &QPushButton::clicked, band, clicked);
        row->addWidget(button);
    }
    row->addStretch(1);
    return row;
}

// The button at that place of a row that button_row built.
QPushButton* button_in(QHBoxLayout* row, int index);

// A label at (row, column) and, to its right, an entry named after key and bound to var; the
// entry is returned for its band to size and place.
QLineEdit* add_labelled_entry(QGridLayout* grid, const QString& label, const std::string& key,
                              FieldVar& var, int row, int column);

// The width of that many average characters of the widget's font, with room for the frame.
int chars_to_pixels(const QWidget* widget, int chars);

}  // namespace tavno
