#include "shell/app.hpp"

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

void App::on_login() {
    const ConfigRecord config = _get_config();
    if (value_text(config["login_id"]).empty() || value_text(config["login_password"]).empty()) {
        prompts->warning(QStringLiteral("입력 필요"),
                         QStringLiteral("아이디/비밀번호를 입력하세요."));
        return;
    }
    _run_async([automation = automation.get(), config] {
        automation->prepare_login_page_and_fill_credentials(config);
    });
}

void App::on_close_session() {
    _run_async([automation = automation.get()] { automation->close(); });
}

void App::on_save_login_session() {
    _run_async([automation = automation.get()] { automation->save_session_state(); });
}

void App::on_start() {
    if (jobs.empty()) {
        prompts->warning(QStringLiteral("작업 없음"), QStringLiteral("작업 목록이 비어 있습니다."));
        return;
    }
    _destroy_editor();
    for (size_t i = 0; i < jobs.size(); ++i) {
        JobRecord row = _normalize_job(jobs[i]);
        row["result_msg"] = "";
        jobs[i] = std::move(row);
    }
    _refresh_jobs_tree();

    const ConfigRecord config = _get_config();
    _run_async([automation = automation.get(), control = &run_control, rows = running_rows, config,
                jobs_copy = jobs.records(), ids = jobs.ids()] {
        rows->set(ids);
        struct ClearRows {
            RunningRows& rows;
            ~ClearRows() { rows.set({}); }
        } clear_after_run{*rows};
        automation->process_jobs(config, jobs_copy, *control);
    });
}

}  // namespace tavno
