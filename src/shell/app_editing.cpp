#include "shell/app.hpp"

#include <QItemSelectionModel>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "shell/cell_editor.hpp"
#include "shell/command_guard.hpp"
#include "shell/job_table_model.hpp"
#include "shell/job_table_view.hpp"
#include "shell/prompts.hpp"

namespace tavno {

void App::on_tree_single_click_edit(QPoint pos) {
    const QModelIndex index = jobs_tree->indexAt(pos);
    if (!index.isValid() || index.column() <= 0) return;
    const QString key = JobTableModel::key_of_column(index.column());
    if (key.isEmpty() || is_readonly_job_key(key.toStdString())) return;
    const QRect box = jobs_tree->visualRect(index);
    if (!box.isValid() || !jobs_tree->viewport()->rect().intersects(box)) return;

    _destroy_editor();
    const QString current = index.data(Qt::DisplayRole).toString();
    editor_item = QString::number(index.row());
    editor_col_key = key;

    auto* entry = new CellEditor(jobs_tree->viewport());
    entry->setText(current);
    entry->selectAll();
    entry->setGeometry(box);
    entry->show();
    entry->setFocus(Qt::MouseFocusReason);
    editor = entry;

    QObject::connect(entry, &CellEditor::commit_requested, entry,
                     [this] { run_guarded([this] { _commit_editor(); }); });
    QObject::connect(entry, &CellEditor::cancel_requested, entry,
                     [this] { run_guarded([this] { _destroy_editor(); }); });
    // Focus moves before a press reaches the table, so the commit waits until the press has been
    // handled: a click that opened another editor has dropped this one by then.
    QObject::connect(entry, &CellEditor::focus_lost, entry, [this, entry] {
        QTimer::singleShot(0, jobs_tree, [this, entry = QPointer<CellEditor>(entry)] {
            if (entry && editor == entry) run_guarded([this] { _commit_editor(); });
        });
    });
}

void App::_commit_editor() {
    if (!editor || !editor_item || !editor_col_key) return;
    bool is_number = false;
    const int row = editor_item->toInt(&is_number);
    if (!is_number || row < 0 || row >= jobs_model->rowCount()) {
        _destroy_editor();
        return;
    }
    const std::string value = trimmed(editor->text().toStdString());
    if (row < static_cast<int>(jobs.size())) {
        JobRecord copy = jobs[static_cast<size_t>(row)];
        copy[editor_col_key->toStdString()] = value;
        jobs[static_cast<size_t>(row)] = _normalize_job(copy);
    }
    const QString item = *editor_item;
    _refresh_jobs_tree();
    if (item.toInt() < static_cast<int>(jobs.size())) _select_row(item.toInt(), true);
    _destroy_editor();
}

void App::_destroy_editor() {
    if (CellEditor* entry = editor) {
        // Hiding moves the focus away; the blocked signals keep that from committing the text.
        entry->blockSignals(true);
        entry->hide();
        entry->deleteLater();
    }
    editor = nullptr;
    editor_item.reset();
    editor_col_key.reset();
}

void App::add_blank_row() {
    jobs.push_back(_normalize_job(JobRecord::object()));
    _refresh_jobs_tree();
    _select_row(static_cast<int>(jobs.size()) - 1, true);
    enqueue_log("빈 행 추가");
}

void App::duplicate_selected_row() {
    if (!selected_job_index) {
        prompts->warning(QStringLiteral("선택 필요"), QStringLiteral("복사할 행을 선택하세요."));
        return;
    }
    const auto source = static_cast<size_t>(*selected_job_index);
    jobs.insert(source + 1, JobRecord(jobs[source]));
    _refresh_jobs_tree();
    enqueue_log("선택 행 복사");
}

void App::on_delete_job() {
    if (!selected_job_index) {
        prompts->warning(QStringLiteral("선택 필요"), QStringLiteral("삭제할 행을 선택하세요."));
        return;
    }
    const auto index = static_cast<size_t>(*selected_job_index);
    const JobRecord removed = jobs[index];
    jobs.erase(index);
    selected_job_index.reset();
    _refresh_jobs_tree();
    const bool has_serial = removed.is_object() && removed.contains("serial_no");
    enqueue_log("행 삭제: " + (has_serial ? value_text(removed["serial_no"]) : std::string()));
}

}  // namespace tavno
