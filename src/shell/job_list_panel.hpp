#pragma once
// The job list band: the buttons that fill the list and edit its rows, the bulk fields with the
// buttons that change every row at once, a tip, and the job table.

#include <string>
#include <vector>

#include <QGroupBox>

#include "jobs/bulk_changes.hpp"
#include "jobs/job_list.hpp"
#include "shell/field_var.hpp"

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace tavno {

class JobTableView;

class JobListPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit JobListPanel(const JobList& jobs, QWidget* parent = nullptr);

    JobTableView* table() const { return table_; }
    TimeDistributionInput time_distribution_input() const;
    std::string confirmer_name() const;
    // The buttons that replace the whole list: off while a run is queued or going on. Editing,
    // adding, copying and deleting rows stay open.
    // While a run has the list: no command, bulk change or cell editor changes it, so that what
    // the table shows is what the portal gets.
    void set_list_editable(bool editable);

  signals:
    void load_serials_clicked();
    void load_excel_clicked();
    void choose_pdf_clicked();
    void add_row_clicked();
    void delete_row_clicked();
    void copy_row_clicked();
    void save_sample_clicked();
    void distribute_times_clicked();
    void apply_confirmer_clicked();
    void visit_type_clicked(const QString& visit_type);
    // Every change of the confirmer field's text after the band is built, typing included.
    void confirmer_changed();
    // The list was opened to edits or closed to them.
    void list_editable_changed(bool editable);

  private:
    // The rows of the band above the table: the list's commands, the times spread over the rows,
    // the confirmer and the visit types given to every row.
    QHBoxLayout* command_row();
    QGridLayout* time_row();
    QGridLayout* confirmer_row();
    void add_bulk_entry(QGridLayout* grid, const QString& label, const std::string& key, int group,
                        int width = 8, const QString& initial = {});
    std::string bulk_text(const std::string& key) const;

    FieldVars bulk_vars_;
    JobTableView* table_ = nullptr;
    std::vector<QPushButton*> list_changing_;
    QLineEdit* confirmer_entry_ = nullptr;
};

}  // namespace tavno
