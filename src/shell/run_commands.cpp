// The run's commands and the run in the window: starting a run (all rows, or the failed ones
// again) with its folder under tavno_runs, stopping it and cutting it short, the band and the
// commands a run locks, the records folder, the results exported, and a run that a crash or a power
// cut left without an end offered back.
#include "shell/run_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "jobs/job_list.hpp"
#include "jobs/refusal.hpp"
#include "jobs/row_choice.hpp"
#include "portal/tavno_automation.hpp"
#include "shell/end_notice.hpp"
#include "shell/job_list_commands.hpp"
#include "shell/job_list_panel.hpp"
#include "shell/job_table_view.hpp"
#include "shell/prompts.hpp"
#include "shell/run_end_text.hpp"
#include "shell/run_panel.hpp"
#include "shell/settings_commands.hpp"
#include "shell/settings_panel.hpp"
#include "storage/run_journal.hpp"
#include "storage/run_records_pruning.hpp"

namespace tavno {

namespace {

// Beside the session file, which the working folder holds too.
std::filesystem::path runs_root() { return storage::runs_root(std::filesystem::current_path()); }

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Rows as the table numbers them: "1, 4, 7".
std::string table_numbers(const std::vector<size_t>& rows) {
    std::string numbers;
    for (const size_t row : rows)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(row + 1);
    return numbers;
}

std::string now_text() {
    return QDateTime::currentDateTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

}  // namespace

RunCommands::RunCommands(Context context) : ctx_(std::move(context)) {}

void RunCommands::on_start() {
    ctx_.feedback.unless_refused([&] {
        if (ctx_.jobs.empty())
            throw Refusal(Refusal::Kind::warning, "작업 없음", "작업 목록이 비어 있습니다.");
        // Settings that cannot be read are refused before anything is asked.
        ctx_.settings.get_config();
        std::vector<size_t> rows(ctx_.jobs.size());
        std::iota(rows.begin(), rows.end(), size_t{0});
        // A fresh run clears every result: calls completed minutes ago would run again.
        if (const EarlierResults earlier = earlier_results(ctx_.jobs.results()); earlier.rows > 0) {
            const QString text = QStringLiteral(
                                     "이전 실행의 결과가 있는 행이 %1건 있습니다 (성공 %2건). "
                                     "모든 행을 처음부터 다시 실행할까요?")
                                     .arg(earlier.rows)
                                     .arg(earlier.succeeded);
            const std::vector<size_t> held = rows_perhaps_completed(ctx_.jobs.results());
            if (held.empty()) {
                if (!ctx_.feedback.prompts().question(QStringLiteral("다시 실행"), text)) return;
            } else if (!take_perhaps_completed(text, held, rows)) {
                return;
            }
        }
        start_run(rows, true);
    });
}

bool RunCommands::take_perhaps_completed(const QString& question, const std::vector<size_t>& held,
                                         std::vector<size_t>& rows) {
    const QString n = QString::number(held.size());
    const QString text =
        question + QStringLiteral(
                       "\n\n그중 %1건은 완료가 이미 처리되었을 수 있는 행('확인 필요')입니다. "
                       "포털에서 직접 확인하기 전에는 빼고 실행하세요.")
                       .arg(n);
    const int answer = ctx_.feedback.prompts().choose(
        QStringLiteral("다시 실행"), text,
        {QStringLiteral("%1건은 빼고 실행").arg(n), QStringLiteral("%1건도 다시 실행").arg(n),
         QStringLiteral("취소")});
    if (answer == 2) return false;
    if (answer == 1) return true;
    std::erase_if(rows, [&](size_t row) { return std::ranges::binary_search(held, row); });
    if (rows.empty())
        throw Refusal(Refusal::Kind::warning, "다시 실행",
                      "실행할 행이 없습니다: 모든 행이 완료되었을 수 있는 행입니다.");
    ctx_.feedback.log("완료되었을 수 있는 " + std::to_string(held.size()) +
                      "건은 빼고 실행 (결과 그대로): 표의 " + table_numbers(held) + "행");
    return true;
}

void RunCommands::on_stop() {
    if (!run_) return;
    run_->request_stop();
    show_run();
}

void RunCommands::on_rerun_failed() {
    if (run_) return;
    const std::vector<size_t> rows = rows_to_run_again(ctx_.jobs.results());
    if (rows.empty()) return;
    QString text = QStringLiteral(
                       "결과가 '실패' 또는 '확인 필요'인 %1건만 다시 실행할까요? "
                       "나머지 행과 그 결과는 그대로 둡니다.")
                       .arg(rows.size());
    if (const size_t answered = rows_left_out_as_answered(ctx_.jobs.results()))
        text += QStringLiteral(
                    "\n\n'완료 후에도 목록에 남아 있음'인 %1건은 완료가 처리되었을 수 있으므로 "
                    "다시 실행하지 않습니다. 포털에서 직접 확인하세요.")
                    .arg(answered);
    if (const size_t interrupted = interrupted_rows(ctx_.jobs.results()))
        text += interrupted_warning(interrupted);
    if (!ctx_.feedback.prompts().question(QStringLiteral("실패 행 다시 실행"), text)) return;
    start_rows_again("실패 행 다시 실행", rows);
}

void RunCommands::on_continue() {
    if (run_) return;
    const std::vector<size_t> rows = rows_to_continue(ctx_.jobs.results());
    if (rows.empty()) return;
    // Rows without a result simply go on; a row a run was cut in may have been completed.
    if (const size_t interrupted = interrupted_rows(ctx_.jobs.results())) {
        const QString text = QStringLiteral(
                                 "결과가 없는 행과 중단된 행 %1건을 이어서 실행할까요? "
                                 "나머지 행과 그 결과는 그대로 둡니다.")
                                 .arg(rows.size()) +
                             interrupted_warning(interrupted);
        if (!ctx_.feedback.prompts().question(QStringLiteral("이어서 실행"), text)) return;
    }
    start_rows_again("이어서 실행", rows);
}

QString RunCommands::interrupted_warning(size_t interrupted) {
    return QStringLiteral(
               "\n\n그중 %1건은 지난 실행이 중단된 행입니다. 포털에서 이미 "
               "완료되었는지 먼저 확인하세요.")
        .arg(interrupted);
}

void RunCommands::start_rows_again(const std::string& command, const std::vector<size_t>& rows) {
    // The run numbers its rows from 1 in its log lines: the table's numbers say which is which.
    ctx_.feedback.log(command + " (" + std::to_string(rows.size()) + "건): 표의 " +
                      table_numbers(rows) + "행");
    ctx_.feedback.unless_refused([&] { start_run(rows, false); });
}

void RunCommands::on_open_run_folder() {
    std::optional<std::filesystem::path> folder;
    try {
        folder = storage::newest_run_folder(runs_root());
    } catch (const std::exception& e) {
        ctx_.feedback.log("실행 기록 폴더를 찾지 못함: " + std::string(e.what()));
    }
    const QString title = QStringLiteral("실행 기록 폴더");
    if (!folder) {
        ctx_.feedback.prompts().warning(title,
                                        QStringLiteral("아직 실행 기록이 없습니다. 스타트를 누르면 "
                                                       "실행마다 기록 폴더가 만들어집니다."));
        return;
    }
    const QString path = QString::fromStdString(path_text(*folder));
    // Where no file manager answers, the log still says where the folder is.
    ctx_.feedback.log("실행 기록 폴더: " + path_text(*folder));
    if (!ctx_.feedback.prompts().open_folder(path))
        ctx_.feedback.prompts().warning(
            title, QStringLiteral("파일 관리자를 열 수 없습니다. 폴더: ") + path);
}

void RunCommands::on_export_results() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto path = ctx_.feedback.prompts().save_file(
        QStringLiteral("결과 내보내기"), QStringLiteral("tavno_results_%1.xlsx").arg(stamp),
        QStringLiteral("Excel (*.xlsx);;CSV (*.csv);;모든 파일 (*)"), QStringLiteral("xlsx"));
    if (!path) return;
    ctx_.feedback.unless_refused([&] {
        const std::string target = path->toStdString();
        write_results(target, ctx_.jobs, last_run_, export_format_for(target));
        ctx_.feedback.log(results_export_log_line(target));
    });
}

void RunCommands::offer_unfinished_run() {
    // A run started before the question came (the window painted late) has a journal without an
    // end of its own: it is no crashed run, and the last one waits for the next start.
    if (ran_since_start_) return;
    std::optional<storage::UnfinishedRun> unfinished;
    try {
        unfinished = storage::find_unfinished_run(runs_root());
    } catch (const std::exception& e) {
        ctx_.feedback.log("지난 실행 기록을 읽지 못함: " + std::string(e.what()));
        return;
    }
    if (!unfinished) return;
    offered_run_ = unfinished->folder;
    const std::string folder = path_text(unfinished->folder);
    const QString text = QStringLiteral(
                             "지난 실행이 끝나지 않았습니다 (%1건 중 %2건 처리). "
                             "작업 목록과 결과를 불러올까요?")
                             .arg(unfinished->run_rows)
                             .arg(unfinished->rows_done);
    if (ctx_.feedback.prompts().question(QStringLiteral("지난 실행"), text)) {
        ctx_.job_list.destroy_editor();
        ctx_.job_list.change_job_list([&] {
            std::vector<JobRecord> rows;
            for (const JobRecord& row : unfinished->table)
                rows.push_back(ctx_.job_list.normalize_job(row));
            return JobListChange{std::move(rows), JobListRows::replaced,
                                 "지난 실행의 작업 목록과 결과를 불러옴: " + folder};
        });
        // The journal kept each result as a value, beside the records: the list takes those.
        for (size_t row = 0; row < ctx_.jobs.size() && row < unfinished->results.size(); ++row)
            ctx_.jobs.set_result(row, unfinished->results[row]);
        ctx_.job_list.refresh_jobs_tree();
    }
    // Answered either way: the question is not asked again for this run.
    try {
        storage::mark_run_seen(unfinished->folder);
    } catch (const std::exception& e) {
        ctx_.feedback.log("지난 실행에 대한 답을 기록하지 못함 (다음 시작 때 다시 묻습니다): " +
                          std::string(e.what()));
    }
}

void RunCommands::prune_run_records() {
    // Listed here, on the GUI thread: a run started from now on is never among them.
    std::vector<std::filesystem::path> folders = storage::run_folders(runs_root());
    if (folders.empty()) return;
    std::vector<std::filesystem::path> keep;
    if (offered_run_) keep.push_back(*offered_run_);
    pruning_ = std::jthread([folders = std::move(folders), keep = std::move(keep),
                             now = std::chrono::system_clock::now(),
                             log = ctx_.run_log](std::stop_token stop) {
        try {
            const storage::PrunedRunRecords pruned =
                storage::prune_run_records(folders, now, keep, stop);
            for (const std::string& failure : pruned.failures) log(failure);
            if (pruned.folders > 0) log(storage::pruned_run_records_line(pruned));
        } catch (const std::exception& e) {
            log("오래된 실행 기록을 정리하지 못함: " + std::string(e.what()));
        }
    });
}

bool RunCommands::confirm_ending_run() {
    if (!run_) return true;
    return ctx_.feedback.prompts().question(
        QStringLiteral("작업 진행 중"),
        QStringLiteral("작업이 진행 중입니다. 중지하고 종료할까요?"));
}

void RunCommands::abort_run() {
    if (!run_) return;
    run_->request_abort();
    QTimer::singleShot(kAbortGrace, &ctx_.run_panel, [automation = &ctx_.automation, run = run_] {
        if (!run->has_ended()) automation->kill_browser_now();
    });
    show_run();
}

void RunCommands::on_run_ended(const Run& run) {
    // A window that closes has told the user already; nobody waits for the notice.
    if (!ctx_.closing()) {
        const RunEndSummary summary = run_end_summary(run);
        ctx_.run_panel.show_ended(summary);
        ctx_.end_notice.tell(run_end_notice_text(summary));
    }
    // A pre-check is no run: the export's line about the last run and the run folders are the
    // runs' own.
    if (run.kind() == Run::Kind::pre_check) {
        run_ = nullptr;
        return;
    }
    last_run_.ended = now_text();
    // The pump has put every result of the run into the table before it hands over the end. The
    // run's record is whole without this file: a failure is only told.
    const std::string results = path_text(run.folder() / "results.xlsx");
    try {
        write_results(results, ctx_.jobs, last_run_, ExportFormat::xlsx);
    } catch (const std::exception& e) {
        std::string reason = e.what();
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        ctx_.feedback.log("실행 결과 파일을 만들지 못함: " + reason);
    }
    run_ = nullptr;
}

void RunCommands::show_run() {
    ctx_.settings_panel.set_run_exclusive_enabled(!run_);
    ctx_.job_list_panel.set_list_editable(!run_);
    ctx_.run_panel.show_list_locked(run_ != nullptr);
    const bool may_rerun = !run_ && !ctx_.closing();
    if (may_rerun && !any_row_to_continue_)
        any_row_to_continue_ = any_row_to_continue(ctx_.jobs.results());
    ctx_.run_panel.set_continue_enabled(may_rerun && *any_row_to_continue_);
    // Looked for once per change of the list, not at every tick of the pump.
    if (may_rerun && !any_row_to_run_again_)
        any_row_to_run_again_ = any_row_to_run_again(ctx_.jobs.results());
    ctx_.run_panel.set_rerun_enabled(may_rerun && *any_row_to_run_again_);
    ctx_.run_panel.set_pre_check_enabled(may_rerun);
    ctx_.job_list_panel.table()->show_working_row(run_ ? run_->working_row() : std::nullopt);
    if (!run_ || ctx_.closing()) return;
    ctx_.run_panel.show_run(run_->state(), run_->progress());
}

void RunCommands::start_run(const std::vector<size_t>& rows, bool fresh) {
    ctx_.job_list.destroy_editor();
    // Nothing changes until the run's record exists.
    JobList table = table_for_run();
    // A fresh run clears the results of the rows it takes; a row it leaves out keeps its mark.
    if (fresh)
        for (const size_t row : rows) table.set_result(row, {});
    ConfigRecord config = ctx_.settings.get_config();
    std::shared_ptr<Run> run;
    try {
        run = std::make_shared<Run>(runs_root(), std::move(config), table, rows, ctx_.results,
                                    ctx_.run_log);
    } catch (const std::exception& e) {
        throw Refusal(Refusal::Kind::error, "실행 기록 오류",
                      std::string("실행 기록을 만들 수 없습니다: ") + e.what() +
                          "\n작업을 시작하지 않았습니다.");
    }
    ran_since_start_ = true;
    last_run_ = {now_text(), ""};
    ctx_.feedback.log("실행 기록: " + path_text(run->folder()));
    hand_to_worker(std::move(run), std::move(table));
}

void RunCommands::on_pre_check() {
    if (run_) return;
    ctx_.feedback.unless_refused([&] {
        if (ctx_.jobs.empty())
            throw Refusal(Refusal::Kind::warning, "작업 없음", "작업 목록이 비어 있습니다.");
        ConfigRecord config = ctx_.settings.get_config();
        const std::vector<size_t> rows = rows_to_pre_check(ctx_.jobs.results());
        // A success whose completion no run looked up is settled by the pre-check's look at the
        // list, even where no row is left to look over.
        if (rows.empty() && rows_to_settle(ctx_.jobs.results(), rows).empty())
            throw Refusal(Refusal::Kind::warning, "사전 점검",
                          "점검할 행이 없습니다: 모든 행에 실행 결과가 있습니다.\n"
                          "실행 결과는 사전 점검으로 바꾸지 않습니다.");
        if (const size_t kept = ctx_.jobs.size() - rows.size(); kept > 0)
            ctx_.feedback.log("사전 점검: 실행 결과가 있는 " + std::to_string(kept) +
                              "행은 그대로 두고 건너뜀");
        ctx_.job_list.destroy_editor();
        // An earlier pre-check's result stays until this one reaches the row: a pre-check stopped
        // while it reads the list leaves every row as it was.
        JobList table = table_for_run();
        std::shared_ptr<Run> run =
            Run::pre_check(std::move(config), table, rows, ctx_.results, ctx_.run_log);
        hand_to_worker(std::move(run), std::move(table));
    });
}

void RunCommands::hand_to_worker(std::shared_ptr<Run> run, JobList table) {
    ctx_.jobs = std::move(table);
    ctx_.job_list.refresh_jobs_tree();
    ctx_.run_async([automation = &ctx_.automation, run] { run->execute(*automation); });
    run_ = std::move(run);
    show_run();
}

JobList RunCommands::table_for_run() const {
    // The same rows with the same identities and results, each normalized: the one time a row
    // is normalized on its way to the portal.
    JobList table = ctx_.jobs;
    for (size_t i = 0; i < table.size(); ++i) table[i] = ctx_.job_list.normalize_job(table[i]);
    return table;
}

void RunCommands::cut_short() {
    if (run_) run_->request_abort();
}

std::shared_ptr<Run> RunCommands::ended_run() const {
    return run_ && run_->has_ended() ? run_ : nullptr;
}

void RunCommands::append_log(const std::string& lines) {
    if (run_) run_->append_log(lines);
}

}  // namespace tavno
