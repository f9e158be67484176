#pragma once
// The job table: the job list one row per job, "번호" and then the editable columns, rebuilt
// whole after every change of the list but a run's results, which update their rows only. One click
// on an editable cell opens a one-line editor exactly over it.

#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QTableView>

#include "jobs/job_list.hpp"

namespace tavno {

class CellEditor;
class JobTableModel;

class JobTableView : public QTableView {
    Q_OBJECT
  public:
    // What the open editor holds: the row and job key of its cell, and the text typed so far.
    struct CellEdit {
        int row = 0;
        std::string key;
        std::string text;
    };

    explicit JobTableView(const JobList& jobs, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Rebuilds every row from the job list. The first selected position is selected again, and
    // alone, when it still exists; the focus row is not restored.
    void rebuild();
    // Shows the rows from first to last again after their records changed in place; the
    // selection and the focus row stay as they are.
    void rows_changed(int first, int last);
    std::optional<int> first_selected_row() const;
    std::vector<int> selected_rows() const;
    // Selects that one row; make_current also makes it the focus row.
    void select_row(int row, bool make_current);

    // Marks the row a run works on (none: no mark) and brings it into view when it changes,
    // without touching the selection; never while the user edits a cell, so the view moves
    // once the editor has closed.
    void show_working_row(std::optional<JobList::RowId> id);

    // Closes any open editor and opens one over the editable cell at the point, with the cell's
    // text selected. A point on no editable cell in view changes nothing.
    void open_editor_at(QPoint viewport_pos);
    // Off: cells open no editor, and an open one closes without taking its text.
    void set_editing_enabled(bool enabled);
    bool editing_enabled() const { return editing_enabled_; }
    std::optional<CellEdit> cell_edit() const;
    // Drops the open editor, if any, and its text.
    void close_editor();

  signals:
    // A left press, reported after the view's own handling has selected the clicked row, so an
    // editor opened then keeps the keyboard focus.
    void left_pressed(QPoint viewport_pos);
    // Enter in the editor, or the editor losing the keyboard focus.
    void edit_commit_requested();
    // Escape in the editor.
    void edit_cancel_requested();
    // Delete pressed in the table.
    void delete_pressed();
    // The menu asked for over a row: by the mouse the row under it, by the keyboard the first
    // selected one; global_pos is where the menu opens.
    void row_menu_requested(int row, QPoint global_pos);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // F2 or Enter edits the current cell; Delete asks to delete the selected rows.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Every column in view at any width: the columns keep their widths' proportions and shrink
    // alike when the table is narrower than their sum; the result column takes what a wider
    // table has beyond it.
    void fit_columns();

    bool editing_enabled_ = true;
    JobTableModel* model_;
    QPointer<CellEditor> editor_;
    int editor_item_ = 0;
    std::optional<JobList::RowId> shown_working_row_;
    std::string editor_col_key_;
};

}  // namespace tavno
