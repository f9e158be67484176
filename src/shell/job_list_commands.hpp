#pragma once
// The job list band's commands: editing cells and rows, changing every row at once, and filling
// the list from files. Each reads the band or asks a prompt, calls a plain function of jobs/ or
// importers/, stores the result in the job list, refreshes the table and logs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>

#include "jobs/job_record.hpp"
#include "shell/command_context.hpp"

namespace tavno {

class JobList;
class JobListPanel;

class JobListCommands {
  public:
    // What the band's commands need of the window.
    struct Context {
        JobList& jobs;
        JobListPanel& panel;
        // The PDF a row without a third attachment gets. Choosing one changes it for the window
        // as well: the run's results are normalized against it too.
        std::string& default_pdf_file3;
        CommandFeedback feedback;
        // Called before every rebuild of the table: what the window worked out about the rows
        // no longer holds.
        std::function<void()> rows_rebuilt;
    };

    explicit JobListCommands(Context context);

    // Rebuilds the table from the job list.
    void refresh_jobs_tree();
    void on_tree_select();
    JobRecord normalize_job(const JobRecord& job) const;
    // A command that builds a new job list: the list is stored, shown and logged unless the
    // command refuses.
    void change_job_list(const std::function<JobListChange()>& build);

    // Cell editing and row commands.
    void on_tree_single_click_edit(QPoint pos);
    void commit_editor();
    void destroy_editor();
    void add_blank_row();
    void duplicate_selected_row();
    void on_delete_job();
    // Every selected row, once the user has said yes.
    void delete_selected_rows();
    // A member of the selected row changed in the details pane, by the cell editor's rules: the
    // text less its surrounding blanks, then the row normalized.
    void set_selected_member(const std::string& key, const std::string& text);
    // An attachment of the selected row chosen through a file dialog.
    void choose_selected_attachment(const std::string& key);

    // Changing every row.
    void apply_bulk_time_distribution();
    void apply_batch_confirmer(bool silent = false);
    void on_batch_confirmer_changed();
    void apply_visit_type_bulk(const std::string& visit_type);
    void select_default_pdf_file3();

    // Filling the job list.
    void load_serials_from_txt_files();
    void load_jobs_from_excel_file();
    void save_excel_sample_template();

  private:
    // A list loaded from a file: in place of the rows, behind them, or not at all, as the user
    // answers when the list holds rows.
    void take_loaded_rows(std::vector<JobRecord> loaded, const std::string& log_line);
    void store_member(size_t row, const std::string& key, const std::string& text);
    // The first selected row; refuses with the text when no row is selected.
    size_t selected_row(const std::string& refusal_text) const;

    Context ctx_;
    std::optional<int> selected_job_index_;
};

}  // namespace tavno
