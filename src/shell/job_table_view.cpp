#include "shell/job_table_view.hpp"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "jobs/job_record.hpp"
#include "shell/cell_editor.hpp"
#include "shell/job_table_model.hpp"

namespace tavno {

namespace {
constexpr int kVisibleRows = 16;
constexpr int kNumberColumnWidth = 60;
}  // namespace

JobTableView::JobTableView(const JobList& jobs, QWidget* parent)
    : QTableView(parent), model_(new JobTableModel(jobs, this)) {
    setObjectName(QStringLiteral("job_table"));
    setAccessibleName(QStringLiteral("작업 목록"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab goes on to the run band below, as everywhere in the window; the arrows move from cell
    // to cell.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    setModel(model_);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    fit_columns();
}

void JobTableView::fit_columns() {
    int sum = kNumberColumnWidth + kResultColumnWidth;
    for (const ColumnSpec& column : EDITABLE_COLUMNS) sum += column.width;
    const int available = viewport()->width();
    const double share = std::min(1.0, static_cast<double>(available) / sum);
    const auto scaled = [share](int width) { return static_cast<int>(width * share); };

    QHeaderView* header = horizontalHeader();
    header->resizeSection(0, scaled(kNumberColumnWidth));
    int used = header->sectionSize(0);
    const int last = JobTableModel::kResultColumn;
    for (int column = 1; column < last; ++column) {
        header->resizeSection(column, scaled(EDITABLE_COLUMNS[column - 1].width));
        used += header->sectionSize(column);
    }
    header->resizeSection(last, std::max(available - used, scaled(kResultColumnWidth)));
}

void JobTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fit_columns();
}

QSize JobTableView::sizeHint() const {
    QSize size = QTableView::sizeHint();
    const int rows_height = verticalHeader()->defaultSectionSize() * kVisibleRows;
    size.setHeight(horizontalHeader()->sizeHint().height() + rows_height + 2 * frameWidth());
    return size;
}

void JobTableView::rebuild() {
    const std::optional<int> remembered = first_selected_row();
    // The keyboard's cell stays where it was, so that the arrows, F2 and Enter go on from there.
    const int current_row = currentIndex().row();
    const int current_column = currentIndex().column();
    model_->rebuild();
    if (current_row >= 0 && current_row < model_->rowCount())
        selectionModel()->setCurrentIndex(model_->index(current_row, current_column),
                                          QItemSelectionModel::NoUpdate);
    if (remembered && *remembered < model_->rowCount()) select_row(*remembered, false);
}

void JobTableView::rows_changed(int first, int last) { model_->rows_changed(first, last); }

std::optional<int> JobTableView::first_selected_row() const {
    std::optional<int> first;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (!first || index.row() < *first) first = index.row();
    return first;
}

std::vector<int> JobTableView::selected_rows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void JobTableView::select_row(int row, bool make_current) {
    // The keyboard keeps its column as it moves to the row.
    const QModelIndex index =
        model_->index(row, make_current ? std::max(currentIndex().column(), 0) : 0);
    const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    if (make_current)
        selectionModel()->setCurrentIndex(index, flags);
    else
        selectionModel()->select(index, flags);
}

void JobTableView::show_working_row(std::optional<JobList::RowId> id) {
    model_->mark_working_row(id);
    if (!id) shown_working_row_.reset();
    if (!id || id == shown_working_row_ || editor_) return;
    const std::optional<int> row = model_->working_row_position();
    if (!row) return;
    shown_working_row_ = id;
    // The column the user has scrolled to stays: only the rows move.
    const int column = std::max(columnAt(0), 0);
    scrollTo(model_->index(*row, column), QAbstractItemView::EnsureVisible);
}

void JobTableView::set_editing_enabled(bool enabled) {
    editing_enabled_ = enabled;
    if (!enabled) close_editor();
}

void JobTableView::open_editor_at(QPoint viewport_pos) {
    if (!editing_enabled_) return;
    const QModelIndex index = indexAt(viewport_pos);
    if (!index.isValid() || index.column() <= 0) return;
    const QString key = JobTableModel::key_of_column(index.column());
    if (key.isEmpty()) return;
    const QRect box = visualRect(index);
    if (!box.isValid() || !viewport()->rect().intersects(box)) return;

    close_editor();
    editor_item_ = index.row();
    editor_col_key_ = key.toStdString();

    auto* entry = new CellEditor(viewport());
    entry->setText(index.data(Qt::DisplayRole).toString());
    entry->selectAll();
    entry->setGeometry(box);
    entry->show();
    entry->setFocus(Qt::MouseFocusReason);
    editor_ = entry;

    connect(entry, &CellEditor::commit_requested, this, &JobTableView::edit_commit_requested);
    connect(entry, &CellEditor::cancel_requested, this, &JobTableView::edit_cancel_requested);
    // Focus moves before a press reaches the table, so the commit waits until the press has been
    // handled: a click that opened another editor has dropped this one by then.
    connect(entry, &CellEditor::focus_lost, this, [this, entry] {
        QTimer::singleShot(0, this, [this, entry = QPointer<CellEditor>(entry)] {
            if (entry && editor_ == entry) emit edit_commit_requested();
        });
    });
}

std::optional<JobTableView::CellEdit> JobTableView::cell_edit() const {
    if (!editor_) return std::nullopt;
    return CellEdit{editor_item_, editor_col_key_, editor_->text().toStdString()};
}

void JobTableView::close_editor() {
    if (CellEditor* entry = editor_) {
        // Hiding moves the focus away; the blocked signals keep that from committing the text.
        entry->blockSignals(true);
        // The keyboard goes back to the table, on the same cell: a hidden focus would pass to
        // the next cell, as Tab does.
        if (entry->hasFocus()) setFocus(Qt::OtherFocusReason);
        entry->hide();
        entry->deleteLater();
    }
    editor_ = nullptr;
}

void JobTableView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentIndex().isValid()) {
                scrollTo(currentIndex());
                open_editor_at(visualRect(currentIndex()).center());
            }
            return;
        case Qt::Key_Delete:
            emit delete_pressed();
            return;
        default:
            QTableView::keyPressEvent(event);
    }
}

void JobTableView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A right press has already selected the row under the pointer; a press on no row offers
    // nothing, not even for the rows selected before.
    std::optional<int> row;
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid()) row = index.row();
    } else {
        row = first_selected_row();
    }
    if (row) emit row_menu_requested(*row, event->globalPos());
}

void JobTableView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit left_pressed(event->position().toPoint());
}

}  // namespace tavno
