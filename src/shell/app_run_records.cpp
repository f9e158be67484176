// Runs of the job list and their records on disk: starting a run (all rows, or the failed ones
// again) with its folder under tavno_runs, opening that folder, and offering back a run that a
// crash or a power cut left without an end.
#include "shell/app.hpp"

#include <filesystem>

#include <QString>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "portal/tavno_automation.hpp"
#include "run/failed_rows.hpp"
#include "run/log_line.hpp"
#include "run/run.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

namespace {

// Beside the session file, which the working folder holds too.
std::filesystem::path runs_root() { return storage::runs_root(std::filesystem::current_path()); }

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

void App::start_run(const std::vector<size_t>& rows, bool fresh) {
    _destroy_editor();
    // The table as the run finds it; nothing changes until the run's record exists.
    std::vector<JobRecord> table;
    table.reserve(jobs_.size());
    for (size_t i = 0; i < jobs_.size(); ++i) {
        JobRecord row = _normalize_job(jobs_[i]);
        if (fresh) row["result_msg"] = "";
        table.push_back(std::move(row));
    }
    std::vector<Run::TableRow> run_rows;
    for (const size_t position : rows) run_rows.push_back({position, jobs_.id_at(position)});
    ConfigRecord config = _get_config();
    std::shared_ptr<Run> run;
    try {
        run = std::make_shared<Run>(
            runs_root(), std::move(config), table, std::move(run_rows), job_result_queue_,
            [logs = log_queue_](const std::string& msg) { logs->put(format_log_line(msg)); });
    } catch (const std::exception& e) {
        throw Refusal(Refusal::Kind::error, "실행 기록 오류",
                      std::string("실행 기록을 만들 수 없습니다: ") + e.what() +
                          "\n작업을 시작하지 않았습니다.");
    }

    ran_since_start_ = true;
    jobs_.update_all(std::move(table));
    _refresh_jobs_tree();
    enqueue_log("실행 기록: " + path_text(run->folder()));
    _run_async([automation = automation_.get(), run] { run->execute(*automation); });
    run_ = std::move(run);
    show_run();
}

void App::on_rerun_failed() {
    if (run_) return;
    const std::vector<size_t> rows = rows_to_run_again(jobs_.records());
    if (rows.empty()) return;
    QString text = QStringLiteral(
                       "결과가 '실패' 또는 '확인 필요'인 %1건만 다시 실행할까요? "
                       "나머지 행과 그 결과는 그대로 둡니다.")
                       .arg(rows.size());
    if (const size_t interrupted = interrupted_rows(jobs_.records()))
        text += QStringLiteral(
                    "\n\n그중 %1건은 지난 실행이 중단된 행입니다. 포털에서 이미 "
                    "완료되었는지 먼저 확인하세요.")
                    .arg(interrupted);
    if (!prompts_->question(QStringLiteral("실패 행 다시 실행"), text)) return;
    // The run numbers its rows from 1 in its log lines: the table's numbers say which is which.
    std::string numbers;
    for (const size_t row : rows)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(row + 1);
    enqueue_log("실패 행 다시 실행 (" + std::to_string(rows.size()) + "건): 표의 " + numbers +
                "행");
    unless_refused([&] { start_run(rows, false); });
}

void App::on_open_run_folder() {
    std::optional<std::filesystem::path> folder;
    try {
        folder = storage::newest_run_folder(runs_root());
    } catch (const std::exception& e) {
        enqueue_log("실행 기록 폴더를 찾지 못함: " + std::string(e.what()));
    }
    const QString title = QStringLiteral("실행 기록 폴더");
    if (!folder) {
        prompts_->warning(title, QStringLiteral("아직 실행 기록이 없습니다. 스타트를 누르면 "
                                                "실행마다 기록 폴더가 만들어집니다."));
        return;
    }
    const QString path = QString::fromStdString(path_text(*folder));
    // Where no file manager answers, the log still says where the folder is.
    enqueue_log("실행 기록 폴더: " + path_text(*folder));
    if (!prompts_->open_folder(path))
        prompts_->warning(title, QStringLiteral("파일 관리자를 열 수 없습니다. 폴더: ") + path);
}

void App::offer_unfinished_run() {
    // A run started before the question came (the window painted late) has a journal without an
    // end of its own: it is no crashed run, and the last one waits for the next start.
    if (ran_since_start_) return;
    std::optional<storage::UnfinishedRun> unfinished;
    try {
        unfinished = storage::find_unfinished_run(runs_root());
    } catch (const std::exception& e) {
        enqueue_log("지난 실행 기록을 읽지 못함: " + std::string(e.what()));
        return;
    }
    if (!unfinished) return;
    const std::string folder = path_text(unfinished->folder);
    const QString text = QStringLiteral(
                             "지난 실행이 끝나지 않았습니다 (%1건 중 %2건 처리). "
                             "작업 목록과 결과를 불러올까요?")
                             .arg(unfinished->run_rows)
                             .arg(unfinished->rows_done);
    if (prompts_->question(QStringLiteral("지난 실행"), text)) {
        _destroy_editor();
        change_job_list([&] {
            std::vector<JobRecord> rows;
            for (const JobRecord& row : unfinished->table) rows.push_back(_normalize_job(row));
            return JobListChange{std::move(rows), Rows::replaced,
                                 "지난 실행의 작업 목록과 결과를 불러옴: " + folder};
        });
    }
    // Answered either way: the question is not asked again for this run.
    try {
        storage::mark_run_seen(unfinished->folder);
    } catch (const std::exception& e) {
        enqueue_log("지난 실행에 대한 답을 기록하지 못함 (다음 시작 때 다시 묻습니다): " +
                    std::string(e.what()));
    }
}

}  // namespace tavno
