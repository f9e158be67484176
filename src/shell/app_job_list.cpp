// Commands that fill the job list or change every row at once.
#include "shell/app.hpp"

#include <nlohmann/json.hpp>

#include "importers/excel_import.hpp"
#include "importers/excel_sample.hpp"
#include "importers/serial_text_import.hpp"
#include "jobs/bulk_changes.hpp"
#include "shell/job_list_panel.hpp"

namespace tavno {

// Fills the job list from files or changes its rows in bulk, with change_job_list as the shared
// path. Each command passes a builder that works out new records from jobs_.records() and returns
// them with an optional log line. Only after the builder returns are the records stored, the table
// refreshed and the line logged, so a builder that throws leaves the list as it was. The file
// commands first ask for a path and stop when none is chosen; saving the sample skips
// change_job_list because it touches no row.
void App::change_job_list(const std::function<JobListChange()>& build) {
    unless_refused([&] {
        JobListChange change = build();
        if (change.rows == Rows::changed_in_place)
            jobs_.update_all(std::move(change.jobs));
        else
            jobs_.assign(std::move(change.jobs));
        _refresh_jobs_tree();
        if (change.log_line) enqueue_log(*change.log_line);
    });
}

void App::apply_bulk_time_distribution() {
    _destroy_editor();
    change_job_list([&] {
        TimeDistribution result = distribute_work_times(
            jobs_.records(), job_list_panel_->time_distribution_input(), default_pdf_file3_);
        // Braced values are evaluated left to right, so result.jobs may already be moved out when
        // the log line is built; that line has to come from the other fields of result.
        return JobListChange{std::move(result.jobs), Rows::changed_in_place,
                             time_distribution_log_line(result)};
    });
}

void App::apply_batch_confirmer(bool silent) {
    _destroy_editor();
    // The live field stays quiet about an empty list; the button says so.
    if (silent && jobs_.empty()) return;
    change_job_list([&] {
        ConfirmerChange result = set_confirmer_on_targets(
            jobs_.records(), job_list_panel_->confirmer_name(), default_pdf_file3_);
        std::optional<std::string> line;
        // Without a line change_job_list logs nothing, which keeps the live field from adding a
        // log entry at every change of the name.
        if (!silent) line = confirmer_log_line(result);
        return JobListChange{std::move(result.jobs), Rows::changed_in_place, line};
    });
}

void App::_on_batch_confirmer_changed() {
    if (jobs_.empty()) return;
    apply_batch_confirmer(true);
}

void App::apply_visit_type_bulk(const std::string& visit_type) {
    _destroy_editor();
    change_job_list([&] {
        VisitTypeChange result =
            force_visit_type_on_targets(jobs_.records(), visit_type, default_pdf_file3_);
        return JobListChange{std::move(result.jobs), Rows::changed_in_place,
                             visit_type_log_line(result)};
    });
}

void App::select_default_pdf_file3() {
    const auto path = prompts_->open_file(QStringLiteral("첨부파일3 PDF 선택"),
                                          QStringLiteral("PDF (*.pdf);;모든 파일 (*)"));
    if (!path) return;
    // Stored before the rows are filled, so the choice stays even if that change is refused, and
    // later imports and bulk changes receive it too.
    default_pdf_file3_ = path->toStdString();
    change_job_list([&] {
        DefaultFile3Change result = fill_blank_file3(jobs_.records(), default_pdf_file3_);
        return JobListChange{std::move(result.jobs), Rows::changed_in_place,
                             default_file3_log_line(result)};
    });
}

void App::load_serials_from_txt_files() {
    const QStringList chosen = prompts_->open_files(QStringLiteral("시리얼 TXT 파일 선택"),
                                                    QStringLiteral("TXT (*.txt);;모든 파일 (*)"));
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(path.toStdString());
    change_job_list([&] {
        SerialTextImport result =
            jobs_from_serial_text_files(paths, jobs_.records(), default_pdf_file3_);
        // These records become the entire list, not an addition to it: rows already there stay
        // only if the importer, which is given them, returns them again.
        return JobListChange{std::move(result.jobs), Rows::replaced,
                             serial_text_import_log_line(result)};
    });
}

void App::load_jobs_from_excel_file() {
    const auto path = prompts_->open_file(QStringLiteral("엑셀 파일 선택"),
                                          QStringLiteral("Excel (*.xlsx *.xlsm);;모든 파일 (*)"));
    if (!path) return;
    change_job_list([&] {
        ExcelImport result =
            jobs_from_excel_file(path->toStdString(), jobs_.records(), default_pdf_file3_);
        return JobListChange{std::move(result.jobs), Rows::replaced, excel_import_log_line(result)};
    });
}

void App::save_excel_sample_template() {
    const auto path = prompts_->save_file(
        QStringLiteral("엑셀 샘플 저장"), QStringLiteral("tavno_meter_sample.xlsx"),
        QStringLiteral("Excel (*.xlsx);;모든 파일 (*)"), QStringLiteral("xlsx"));
    if (!path) return;
    unless_refused([&] {
        write_excel_sample(path->toStdString());
        // Reached only once the write has returned; a write that throws leaves no line claiming a
        // saved file.
        enqueue_log(excel_sample_log_line(path->toStdString()));
    });
}

}  // namespace tavno
