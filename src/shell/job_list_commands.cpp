/*
 * Carries out the job list band's commands on the job list shared with the window. Bulk changes
 * and file loads build their rows first and hand them to change_job_list, which stores them,
 * rebuilds the table and then logs; commands on single rows edit the list directly and call
 * refresh_jobs_tree themselves. Single-row commands act on the row cached in selected_job_index_,
 * so on_tree_select has to run whenever the table's selection changes.
 */
#include "shell/job_list_commands.hpp"

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "importers/excel_import.hpp"
#include "importers/excel_sample.hpp"
#include "importers/serial_text_import.hpp"
#include "jobs/bulk_changes.hpp"
#include "jobs/job_list.hpp"
#include "jobs/job_list_append.hpp"
#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "shell/job_list_panel.hpp"
#include "shell/job_table_view.hpp"
#include "shell/load_question.hpp"
#include "shell/prompts.hpp"

namespace tavno {

JobListCommands::JobListCommands(Context context) : ctx_(std::move(context)) {}

void JobListCommands::refresh_jobs_tree() {
    ctx_.rows_rebuilt();
    ctx_.panel.table()->rebuild();
    // A rebuild clears the selection without telling anyone.
    on_tree_select();
}

void JobListCommands::on_tree_select() {
    // One row is remembered even when several are selected; delete_selected_rows asks the table
    // for the full selection instead.
    selected_job_index_ = ctx_.panel.table()->first_selected_row();
}

JobRecord JobListCommands::normalize_job(const JobRecord& job) const {
    return tavno::normalize_job(job, ctx_.default_pdf_file3);
}

void JobListCommands::change_job_list(const std::function<JobListChange()>& build) {
    ctx_.feedback.unless_refused([&] {
        // Runs before anything is stored, so a Refusal thrown by build skips the rest and leaves
        // the list and the table as they were.
        JobListChange change = build();
        switch (change.rows) {
            case JobListRows::changed_in_place:
                // Row ids survive here as long as the number of rows is the same.
                ctx_.jobs.update_all(std::move(change.jobs));
                break;
            case JobListRows::replaced:
                ctx_.jobs.assign(std::move(change.jobs));
                break;
            case JobListRows::imported:
                ctx_.jobs.assign_keeping_results_by_serial(std::move(change.jobs));
                break;
            case JobListRows::appended:
                // Here change.jobs holds just the rows to add; the other cases hand over the whole
                // list.
                for (JobRecord& row : change.jobs) ctx_.jobs.push_back(std::move(row));
                break;
        }
        refresh_jobs_tree();
        // Logged last, so the line appears once the change is stored and shown.
        if (change.log_line) ctx_.feedback.log(*change.log_line);
    });
}

// Cell editing and the row commands.

void JobListCommands::on_tree_single_click_edit(QPoint pos) {
    ctx_.panel.table()->open_editor_at(pos);
}

void JobListCommands::commit_editor() {
    JobTableView* table = ctx_.panel.table();
    const std::optional<JobTableView::CellEdit> edit = table->cell_edit();
    // No edit is open, for instance when a focus loss follows an Enter that has already stored the
    // text and closed the editor.
    if (!edit) return;
    // The list may have become shorter while the editor was open. With 5 rows left, an edit of row
    // 5 is dropped, since the last position is 4.
    if (edit->row < 0 || edit->row >= static_cast<int>(ctx_.jobs.size())) {
        destroy_editor();
        return;
    }
    store_member(static_cast<size_t>(edit->row), edit->key, edit->text);
    refresh_jobs_tree();
    // The rebuild cleared the selection, so the edited row is selected again.
    table->select_row(edit->row, true);
    destroy_editor();
}

// Shared by the cell editor and the details pane, so both follow the same rules. The caller checks
// that row is in range.
void JobListCommands::store_member(size_t row, const std::string& key, const std::string& text) {
    JobRecord copy = ctx_.jobs[row];
    copy[key] = trimmed(text);
    // Assigning through the index replaces the record but not its row id, so the row can still be
    // found by that id.
    ctx_.jobs[row] = normalize_job(copy);
}

void JobListCommands::set_selected_member(const std::string& key, const std::string& text) {
    // The cached row is checked against the list's present size, and a missing selection is
    // ignored without a message.
    if (!selected_job_index_ || *selected_job_index_ >= static_cast<int>(ctx_.jobs.size())) return;
    store_member(static_cast<size_t>(*selected_job_index_), key, text);
    refresh_jobs_tree();
}

void JobListCommands::choose_selected_attachment(const std::string& key) {
    // Without a selected row no dialog opens.
    if (!selected_job_index_) return;
    const auto path = ctx_.feedback.prompts().open_file(
        QStringLiteral("첨부파일 PDF 선택"), QStringLiteral("PDF (*.pdf);;모든 파일 (*)"));
    if (!path) return;
    // set_selected_member checks the row again, now that the dialog has closed.
    set_selected_member(key, path->toStdString());
}

void JobListCommands::destroy_editor() { ctx_.panel.table()->close_editor(); }

// Throws when nothing is selected, so it has to be called inside unless_refused, which turns the
// Refusal into a warning box.
size_t JobListCommands::selected_row(const std::string& refusal_text) const {
    if (!selected_job_index_) throw Refusal(Refusal::Kind::warning, "선택 필요", refusal_text);
    return static_cast<size_t>(*selected_job_index_);
}

void JobListCommands::add_blank_row() {
    // Even an empty record goes through normalize_job, so a new row follows the same rules as an
    // edited one.
    ctx_.jobs.push_back(normalize_job(JobRecord::object()));
    refresh_jobs_tree();
    // The new row is the last: with 4 rows before, the size is now 5 and row 4 is selected.
    ctx_.panel.table()->select_row(static_cast<int>(ctx_.jobs.size()) - 1, true);
    ctx_.feedback.log("빈 행 추가");
}

void JobListCommands::duplicate_selected_row() {
    ctx_.feedback.unless_refused([&] {
        const size_t source = selected_row("복사할 행을 선택하세요.");
        ctx_.jobs.duplicate(source);
        refresh_jobs_tree();
        ctx_.feedback.log("선택 행 복사");
    });
}

void JobListCommands::on_delete_job() {
    ctx_.feedback.unless_refused([&] {
        const size_t index = selected_row("삭제할 행을 선택하세요.");
        // Copied before the erase, because the log line still needs the serial number.
        const JobRecord removed = ctx_.jobs[index];
        ctx_.jobs.erase(index);
        // The position now belongs to the next row or to none; the refresh reads the selection
        // anew.
        selected_job_index_.reset();
        refresh_jobs_tree();
        // A record that is no object or has no serial is still deleted, and logged with an empty
        // serial.
        const bool has_serial = removed.is_object() && removed.contains("serial_no");
        ctx_.feedback.log("행 삭제: " +
                          (has_serial ? value_text(removed["serial_no"]) : std::string()));
    });
}

void JobListCommands::delete_selected_rows() {
    // Has to be in ascending order for the backward walk below: of rows 1 and 3, row 3 goes first
    // and row 1 is still at position 1.
    const std::vector<int> rows = ctx_.panel.table()->selected_rows();
    if (rows.empty()) return;
    if (!ctx_.feedback.prompts().question(
            QStringLiteral("행 삭제"),
            QStringLiteral("선택한 %1행을 삭제할까요?").arg(static_cast<int>(rows.size()))))
        return;
    // From the last, so the positions still to go stay where they were.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const JobRecord removed = ctx_.jobs[static_cast<size_t>(*row)];
        ctx_.jobs.erase(static_cast<size_t>(*row));
        const bool has_serial = removed.is_object() && removed.contains("serial_no");
        ctx_.feedback.log("행 삭제: " +
                          (has_serial ? value_text(removed["serial_no"]) : std::string()));
    }
    // The cached position may point past the shortened list until the refresh reads the selection
    // again.
    selected_job_index_.reset();
    refresh_jobs_tree();
}

// Changing every row at once.

void JobListCommands::apply_bulk_time_distribution() {
    // Closed first, so that no editor stays open over rows that are about to change.
    destroy_editor();
    change_job_list([&] {
        TimeDistribution result = distribute_work_times(
            ctx_.jobs.records(), ctx_.panel.time_distribution_input(), ctx_.default_pdf_file3);
        // Braced members are initialized in the order written, so the log line is worked out after
        // the jobs have been moved out of result.
        return JobListChange{std::move(result.jobs), JobListRows::changed_in_place,
                             time_distribution_log_line(result)};
    });
}

void JobListCommands::apply_batch_confirmer(bool silent) {
    destroy_editor();
    // The live field stays quiet about an empty list; the button says so.
    if (silent && ctx_.jobs.empty()) return;
    // An empty list gets this far only from the button, where the user expects an answer.
    change_job_list([&] {
        ConfirmerChange result = set_confirmer_on_targets(
            ctx_.jobs.records(), ctx_.panel.confirmer_name(), ctx_.default_pdf_file3);
        std::optional<std::string> line;
        // The live field calls this on each change of its text, so logging is left to the button.
        if (!silent) line = confirmer_log_line(result);
        return JobListChange{std::move(result.jobs), JobListRows::changed_in_place, line};
    });
}

void JobListCommands::on_batch_confirmer_changed() {
    // Returns before apply_batch_confirmer would close an open editor for nothing.
    if (ctx_.jobs.empty()) return;
    apply_batch_confirmer(true);
}

void JobListCommands::apply_visit_type_bulk(const std::string& visit_type) {
    destroy_editor();
    change_job_list([&] {
        // Works on the current records and returns a new list; the stored one changes only in
        // change_job_list.
        VisitTypeChange result =
            force_visit_type_on_targets(ctx_.jobs.records(), visit_type, ctx_.default_pdf_file3);
        return JobListChange{std::move(result.jobs), JobListRows::changed_in_place,
                             visit_type_log_line(result)};
    });
}

void JobListCommands::select_default_pdf_file3() {
    const auto path = ctx_.feedback.prompts().open_file(
        QStringLiteral("첨부파일3 PDF 선택"), QStringLiteral("PDF (*.pdf);;모든 파일 (*)"));
    if (!path) return;
    // Set outside the build, so the choice holds for rows normalized later even if
    // fill_blank_file3 refuses.
    ctx_.default_pdf_file3 = path->toStdString();
    change_job_list([&] {
        DefaultFile3Change result = fill_blank_file3(ctx_.jobs.records(), ctx_.default_pdf_file3);
        return JobListChange{std::move(result.jobs), JobListRows::changed_in_place,
                             default_file3_log_line(result)};
    });
}

// Filling the job list from files.

void JobListCommands::load_serials_from_txt_files() {
    const QStringList chosen = ctx_.feedback.prompts().open_files(
        QStringLiteral("시리얼 TXT 파일 선택"), QStringLiteral("TXT (*.txt);;모든 파일 (*)"));
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(path.toStdString());
    // Covers reading the files. A Refusal from the list change further in is shown by
    // change_job_list's own guard, so it does not reach this one and gets a single box.
    ctx_.feedback.unless_refused([&] {
        SerialTextImport result =
            jobs_from_serial_text_files(paths, ctx_.jobs.records(), ctx_.default_pdf_file3);
        // Worked out before the jobs are moved out of result, so the line can still draw on the
        // loaded rows.
        const std::string line = serial_text_import_log_line(result);
        take_loaded_rows(std::move(result.jobs), line);
    });
}

void JobListCommands::load_jobs_from_excel_file() {
    const auto path = ctx_.feedback.prompts().open_file(
        QStringLiteral("엑셀 파일 선택"), QStringLiteral("Excel (*.xlsx *.xlsm);;모든 파일 (*)"));
    if (!path) return;
    ctx_.feedback.unless_refused([&] {
        // The file is read before the user is asked how to load it, so a workbook that is refused
        // never leads to that question.
        ExcelImport result =
            jobs_from_excel_file(path->toStdString(), ctx_.jobs.records(), ctx_.default_pdf_file3);
        const std::string line = excel_import_log_line(result);
        take_loaded_rows(std::move(result.jobs), line);
    });
}

void JobListCommands::take_loaded_rows(std::vector<JobRecord> loaded, const std::string& log_line) {
    // loaded is moved away in one branch at most, and a cancel leaves list, table and log
    // untouched.
    switch (ask_how_to_load(ctx_.feedback.prompts(), ctx_.jobs, true)) {
        case LoadChoice::cancel:
            return;
        case LoadChoice::replace:
            change_job_list([&] {
                // imported, not replaced: rows whose serials the list already held keep their
                // results.
                return JobListChange{std::move(loaded), JobListRows::imported, log_line};
            });
            return;
        case LoadChoice::append:
            change_job_list([&] {
                AppendedJobs result = append_new_serials(ctx_.jobs.records(), std::move(loaded));
                // A change carries one log line and this load has two, so the file's line goes out
                // here, ahead of the line about the appended rows. A Refusal from
                // append_new_serials keeps both out of the log.
                ctx_.feedback.log(log_line);
                return JobListChange{std::move(result.jobs), JobListRows::appended,
                                     appended_jobs_log_line(result)};
            });
            return;
    }
}

void JobListCommands::save_excel_sample_template() {
    const auto path = ctx_.feedback.prompts().save_file(
        QStringLiteral("엑셀 샘플 저장"), QStringLiteral("tavno_meter_sample.xlsx"),
        QStringLiteral("Excel (*.xlsx);;모든 파일 (*)"), QStringLiteral("xlsx"));
    if (!path) return;
    ctx_.feedback.unless_refused([&] {
        write_excel_sample(path->toStdString());
        // Reached only when the write did not throw, so a refused save logs nothing.
        ctx_.feedback.log(excel_sample_log_line(path->toStdString()));
    });
}

}  // namespace tavno
