#include "shell/job_table_view.hpp"

#include <QHeaderView>
#include <QMouseEvent>

namespace tavno {

namespace {
constexpr int kVisibleRows = 16;
}

JobTableView::JobTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QSize JobTableView::sizeHint() const {
    QSize size = QTableView::sizeHint();
    const int rows_height = verticalHeader()->defaultSectionSize() * kVisibleRows;
    size.setHeight(horizontalHeader()->sizeHint().height() + rows_height + 2 * frameWidth());
    return size;
}

void JobTableView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit left_pressed(event->position().toPoint());
}

}  // namespace tavno
