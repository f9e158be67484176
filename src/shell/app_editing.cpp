// Cell editing and the row commands.
#include "shell/app.hpp"

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "shell/job_list_panel.hpp"
#include "shell/job_table_view.hpp"

namespace tavno {

// Turns cell edits and row commands into changes of jobs_, then refreshes the table from it. A
// click opens the table's editor; _commit_editor later reads the typed text back and stores the
// whole row, normalized again. Duplicate and delete start from the selected index, and a missing
// selection stops them before any row changes.
void App::on_tree_single_click_edit(QPoint pos) { job_list_panel_->table()->open_editor_at(pos); }

void App::_commit_editor() {
    JobTableView* table = job_list_panel_->table();
    const std::optional<JobTableView::CellEdit> edit = table->cell_edit();
    if (!edit) return;
    // The list may have shrunk under the open editor: with 3 rows left, an edit for index 3 has no
    // row to go to and is dropped.
    if (edit->row < 0 || edit->row >= static_cast<int>(jobs_.size())) {
        _destroy_editor();
        return;
    }
    const auto row = static_cast<size_t>(edit->row);
    JobRecord copy = jobs_[row];
    copy[edit->key] = trimmed(edit->text);
    jobs_[row] = _normalize_job(copy);
    _refresh_jobs_tree();
    table->select_row(edit->row, true);
    _destroy_editor();
}

void App::_destroy_editor() { job_list_panel_->table()->close_editor(); }

size_t App::selected_row(const std::string& refusal_text) const {
    if (!selected_job_index_) throw Refusal(Refusal::Kind::warning, "선택 필요", refusal_text);
    return static_cast<size_t>(*selected_job_index_);
}

void App::add_blank_row() {
    jobs_.push_back(_normalize_job(JobRecord::object()));
    _refresh_jobs_tree();
    job_list_panel_->table()->select_row(static_cast<int>(jobs_.size()) - 1, true);
    enqueue_log("빈 행 추가");
}

void App::duplicate_selected_row() {
    unless_refused([&] {
        const size_t source = selected_row("복사할 행을 선택하세요.");
        jobs_.insert(source + 1, JobRecord(jobs_[source]));
        _refresh_jobs_tree();
        enqueue_log("선택 행 복사");
    });
}

void App::on_delete_job() {
    unless_refused([&] {
        const size_t index = selected_row("삭제할 행을 선택하세요.");
        const JobRecord removed = jobs_[index];
        jobs_.erase(index);
        // Cleared before the refresh, as the index now names another row: after index 1 of 3 is
        // deleted, it would point at the former index 2.
        selected_job_index_.reset();
        _refresh_jobs_tree();
        const bool has_serial = removed.is_object() && removed.contains("serial_no");
        enqueue_log("행 삭제: " + (has_serial ? value_text(removed["serial_no"]) : std::string()));
    });
}

}  // namespace tavno
