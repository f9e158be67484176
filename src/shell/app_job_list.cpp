// Commands that fill the job list or change every row at once.
#include "shell/app.hpp"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "importers/excel_import.hpp"
#include "importers/excel_sample.hpp"
#include "importers/serial_text_import.hpp"
#include "jobs/bulk_changes.hpp"
#include "jobs/command_refused.hpp"

namespace tavno {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void App::show_refusal(const CommandRefused& refusal) {
    if (refusal.box() == CommandRefused::Box::warning)
        prompts->warning(qt(refusal.title()), qt(refusal.what()));
    else
        prompts->error(qt(refusal.title()), qt(refusal.what()));
}

void App::apply_bulk_time_distribution() {
    _destroy_editor();
    const TimeDistributionInput input{
        bulk_vars.at("batch_start_time").get_text().toStdString(),
        bulk_vars.at("batch_end_time").get_text().toStdString(),
        bulk_vars.at("batch_total_move_min").get_text().toStdString(),
        bulk_vars.at("batch_total_work_min").get_text().toStdString(),
    };
    try {
        TimeDistribution result = distribute_work_times(jobs.records(), input, default_pdf_file3);
        jobs.update_all(std::move(result.jobs));
        _refresh_jobs_tree();
        enqueue_log(time_distribution_log_line(result));
    } catch (const CommandRefused& refusal) {
        show_refusal(refusal);
    } catch (const std::runtime_error& e) {
        prompts->error(QStringLiteral("입력 오류"), qt(e.what()));
    }
}

void App::apply_batch_confirmer(bool silent) {
    _destroy_editor();
    if (jobs.empty()) {
        if (!silent)
            prompts->warning(QStringLiteral("작업 없음"),
                             QStringLiteral("작업 목록이 비어 있습니다."));
        return;
    }
    const FieldVar* field = bulk_vars.find("batch_confirmer");
    const std::string name = field ? field->get_text().toStdString() : std::string();
    ConfirmerChange result = set_confirmer_on_targets(jobs.records(), name, default_pdf_file3);
    jobs.update_all(std::move(result.jobs));
    _refresh_jobs_tree();
    if (!silent) enqueue_log(confirmer_log_line(result));
}

void App::_on_batch_confirmer_changed() {
    if (jobs.empty()) return;
    apply_batch_confirmer(true);
}

void App::apply_visit_type_bulk(const std::string& visit_type) {
    _destroy_editor();
    try {
        VisitTypeChange result =
            force_visit_type_on_targets(jobs.records(), visit_type, default_pdf_file3);
        jobs.update_all(std::move(result.jobs));
        _refresh_jobs_tree();
        enqueue_log(visit_type_log_line(result));
    } catch (const CommandRefused& refusal) {
        show_refusal(refusal);
    }
}

void App::select_default_pdf_file3() {
    const auto path = prompts->open_file(QStringLiteral("첨부파일3 PDF 선택"),
                                         QStringLiteral("PDF (*.pdf);;모든 파일 (*)"));
    if (!path) return;
    default_pdf_file3 = path->toStdString();
    DefaultFile3Change result = fill_blank_file3(jobs.records(), default_pdf_file3);
    jobs.update_all(std::move(result.jobs));
    _refresh_jobs_tree();
    enqueue_log(default_file3_log_line(result));
}

void App::load_serials_from_txt_files() {
    const QStringList chosen = prompts->open_files(QStringLiteral("시리얼 TXT 파일 선택"),
                                                   QStringLiteral("TXT (*.txt);;모든 파일 (*)"));
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(path.toStdString());
    try {
        SerialTextImport result =
            jobs_from_serial_text_files(paths, jobs.records(), default_pdf_file3);
        jobs.assign(std::move(result.jobs));
        _refresh_jobs_tree();
        enqueue_log(serial_text_import_log_line(result));
    } catch (const CommandRefused& refusal) {
        show_refusal(refusal);
    }
}

void App::load_jobs_from_excel_file() {
    const auto path = prompts->open_file(QStringLiteral("엑셀 파일 선택"),
                                         QStringLiteral("Excel (*.xlsx *.xlsm);;모든 파일 (*)"));
    if (!path) return;
    try {
        ExcelImport result =
            jobs_from_excel_file(path->toStdString(), jobs.records(), default_pdf_file3);
        jobs.assign(std::move(result.jobs));
        _refresh_jobs_tree();
        enqueue_log(excel_import_log_line(result));
    } catch (const CommandRefused& refusal) {
        show_refusal(refusal);
    }
}

void App::save_excel_sample_template() {
    auto path = prompts->save_file(QStringLiteral("엑셀 샘플 저장"),
                                   QStringLiteral("tavno_meter_sample.xlsx"),
                                   QStringLiteral("Excel (*.xlsx);;모든 파일 (*)"));
    if (!path) return;
    if (QFileInfo(*path).suffix().isEmpty()) *path += QStringLiteral(".xlsx");
    try {
        write_excel_sample(path->toStdString());
        enqueue_log(excel_sample_log_line(path->toStdString()));
    } catch (const CommandRefused& refusal) {
        show_refusal(refusal);
    }
}

}  // namespace tavno
