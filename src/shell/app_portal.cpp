// Commands of the browser session and the job run; their browser work runs on the worker.
#include "shell/app.hpp"

#include <numeric>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"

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
        std::vector<size_t> rows(jobs_.size());
        std::iota(rows.begin(), rows.end(), size_t{0});
        start_run(rows, true);
    });
}

}  // namespace tavno
