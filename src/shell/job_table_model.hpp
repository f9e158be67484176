#pragma once
// The job table as a view of the window's job list: "번호", the editable columns, and each row's
// result in its words.

#include <optional>

#include <QAbstractTableModel>

#include "jobs/job_list.hpp"

namespace tavno {

class JobTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit JobTableModel(const JobList& jobs, QObject* parent = nullptr);

    // The whole table is rebuilt from the job list, after rows were added, deleted or replaced.
    void rebuild();
    // The records of the rows from first to last changed in place: one update for the range, so
    // the selection, the focus row and the view's place all stay.
    void rows_changed(int first, int last);

    // The row a run is working on has a background of its own; the mark follows the row, not
    // its position, when rows are added or deleted meanwhile.
    void mark_working_row(std::optional<JobList::RowId> id);
    std::optional<int> working_row_position() const;

    // The last column, after the editable ones.
    static constexpr int kResultColumn = static_cast<int>(EDITABLE_COLUMNS.size()) + 1;

    // The job key of a display column; empty for the number column and the result.
    static QString key_of_column(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void row_changed(std::optional<JobList::RowId> id);

    const JobList& jobs_;
    std::optional<JobList::RowId> working_;
};

}  // namespace tavno
