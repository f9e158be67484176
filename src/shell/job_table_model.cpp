/*
 * Presents the job list to a table view without copying it: text, colours and warning marks are
 * read from jobs_ each time the view asks. The model can't notice changes to the list, so whoever
 * makes them has to call rebuild after rows come or go, or rows_changed after edits in place.
 */
#include "shell/job_table_model.hpp"

#include <QApplication>
#include <QColor>
#include <QStyle>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "shell/attachment_check.hpp"
#include "shell/row_colours.hpp"

namespace tavno {

JobTableModel::JobTableModel(const JobList& jobs, QObject* parent)
    : QAbstractTableModel(parent), jobs_(jobs) {}

void JobTableModel::rebuild() {
    // The list has already changed by now; the reset makes views ask for everything again, and
    // they lose their selection and current cell with it.
    beginResetModel();
    endResetModel();
}

void JobTableModel::rows_changed(int first, int last) {
    // Naming no roles tells views that text, colour and marks may all have changed.
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void JobTableModel::mark_working_row(std::optional<JobList::RowId> id) {
    if (id == working_) return;
    const std::optional<JobList::RowId> previous = working_;
    // Set before the signals go out, because data compares against working_ when a view answers
    // them by repainting: the old row must already have lost the mark.
    working_ = id;
    row_changed(previous);
    row_changed(working_);
}

std::optional<int> JobTableModel::working_row_position() const {
    if (!working_) return std::nullopt;
    const auto position = jobs_.position_of(*working_);
    // The id stays in working_ after its row is deleted, so a set mark can still have no position.
    if (!position) return std::nullopt;
    return static_cast<int>(*position);
}

void JobTableModel::row_changed(std::optional<JobList::RowId> id) {
    if (!id) return;
    const auto position = jobs_.position_of(*id);
    if (!position || *position >= static_cast<size_t>(rowCount())) return;
    const int row = static_cast<int>(*position);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole});
}

QString JobTableModel::key_of_column(int column) {
    // Columns are shifted by one for the number: column 1 reads entry 0, and the result column, at
    // size + 1, falls outside and gives an empty key.
    if (column <= 0 || column > static_cast<int>(EDITABLE_COLUMNS.size())) return {};
    const auto key = EDITABLE_COLUMNS[column - 1].key;
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

int JobTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(jobs_.size());
}

int JobTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kResultColumn + 1;
}

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(jobs_.size())) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    const JobRecord& job = jobs_[static_cast<size_t>(index.row())];
    if (role == Qt::BackgroundRole) {
        // Tested before the result's colour, so a row being run again shows as working even if it
        // holds an earlier result.
        if (working_ && jobs_.id_at(static_cast<size_t>(index.row())) == *working_)
            return working_row_colour();
        if (const std::optional<QColor> colour =
                row_colour(jobs_.result(static_cast<size_t>(index.row()))))
            return *colour;
        return {};
    }
    // A row whose attachment is missing carries a mark by its number, with what is wrong.
    if (index.column() == 0 && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
        const std::optional<QString> problem = first_attachment_problem(job);
        if (!problem) return {};
        if (role == Qt::ToolTipRole) return *problem;
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.column() == 0) return index.row() + 1;
    if (index.column() == kResultColumn)
        return QString::fromStdString(result_words(jobs_.result(static_cast<size_t>(index.row()))));

    // Columns 0 and kResultColumn have returned above, which keeps the index minus one inside
    // EDITABLE_COLUMNS.
    const std::string key(EDITABLE_COLUMNS[static_cast<size_t>(index.column() - 1)].key);
    // Reading a missing key from a const JSON object is undefined, so such a cell must end here,
    // as empty text.
    if (!job.is_object() || !job.contains(key)) return QString();
    return QString::fromStdString(value_text(job[key]));
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("번호");
    if (section > kResultColumn) return {};
    const auto heading = section == kResultColumn
                             ? kResultHeading
                             : EDITABLE_COLUMNS[static_cast<size_t>(section - 1)].heading;
    return QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
}

}  // namespace tavno
