// Commands of the browser session and the job run; their browser work runs on the worker.
#include "shell/app.hpp"

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"
#include "shell/job_result_queue.hpp"
#include "shell/run_ticket.hpp"

namespace tavno {

void App::on_login() {
    unless_refused([&] {
        const ConfigRecord config = _get_config();
        if (value_text(config["login_id"]).empty() || value_text(config["login_password"]).empty())
            throw Refusal(Refusal::Kind::warning, "입력 필요", "아이디/비밀번호를 입력하세요.");
        _run_async([automation = automation_.get(), config] {
            automation->prepare_login_page_and_fill_credentials(config);
        });
    });
}

void App::on_close_session() {
    // The close waits behind the run on the worker; cut short, the run lets go soon.
    if (!confirm_ending_run()) return;
    abort_run();
    _run_async([automation = automation_.get()] { automation->close(); });
}

void App::on_save_login_session() {
    _run_async([automation = automation_.get()] { automation->save_session_state(); });
}

void App::on_start() {
    unless_refused([&] {
        if (jobs_.empty())
            throw Refusal(Refusal::Kind::warning, "작업 없음", "작업 목록이 비어 있습니다.");
        // Taken before the results are cleared: a refused start changes nothing.
        const ConfigRecord config = _get_config();
        _destroy_editor();
        for (size_t i = 0; i < jobs_.size(); ++i) {
            JobRecord row = _normalize_job(jobs_[i]);
            row["result_msg"] = "";
            jobs_[i] = std::move(row);
        }
        _refresh_jobs_tree();

        std::vector<JobResultQueue::RunRow> rows;
        for (size_t i = 0; i < jobs_.size(); ++i)
            rows.push_back({jobs_.id_at(i), trimmed(value_text(jobs_[i]["serial_no"]))});
        auto run = std::make_shared<RunTicket>(static_cast<int>(jobs_.size()));
        _run_async([automation = automation_.get(), results = job_result_queue_, run, config,
                    jobs_copy = jobs_.records(), rows = std::move(rows)] {
            results->begin_run(rows);
            run->mark_running();
            // However the run ends, thrown out before its first row included, the window
            // hears of it.
            std::optional<RunEnd> end;
            struct MarkEnded {
                JobResultQueue& results;
                RunTicket& run;
                const std::optional<RunEnd>& end;
                ~MarkEnded() {
                    results.end_run();
                    run.mark_ended(end);
                }
            } mark_ended{*results, *run, end};
            end = automation->process_jobs(config, jobs_copy, run->control);
        });
        run_ = std::move(run);
        show_run();
    });
}

}  // namespace tavno
