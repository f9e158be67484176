/*
 * Carries out the settings band's commands on three things: the browser session, the settings file
 * and the remembered account. Input is read from the panel first. Browser work is then handed to
 * run_async, while files are read and written within the call itself. Code that may throw a
 * Refusal runs inside unless_refused, and a cancelled dialog ends its command with nothing saved
 * or replaced.
 */
#include "shell/settings_commands.hpp"

#include <stdexcept>
#include <utility>

#include <QString>

#include <nlohmann/json.hpp>

#include "jobs/job_list.hpp"
#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"
#include "shell/load_question.hpp"
#include "shell/prompts.hpp"
#include "shell/settings_panel.hpp"
#include "storage/account_file.hpp"
#include "storage/credential_store.hpp"
#include "storage/settings_file.hpp"

namespace tavno {

SettingsCommands::SettingsCommands(Context context) : ctx_(std::move(context)) {}

// A std::runtime_error from either step is rethrown as a Refusal with the same text, so callers
// run this inside unless_refused.
ConfigRecord SettingsCommands::get_config() const {
    try {
        ConfigRecord config = build_config(ctx_.panel.fields());
        set_success_words(config, ctx_.success_words);
        return config;
    } catch (const std::runtime_error& error) {
        throw Refusal(Refusal::Kind::error, "입력 오류", error.what());
    }
}

// Browser session: its work runs on the worker.

void SettingsCommands::on_login() {
    ctx_.feedback.unless_refused([&] {
        const ConfigRecord config = get_config();
        if (value_text(config["login_id"]).empty() || value_text(config["login_password"]).empty())
            throw Refusal(Refusal::Kind::warning, "입력 필요", "아이디/비밀번호를 입력하세요.");
        // The task owns a copy of the record, because the local one may be gone when the worker
        // runs it. The automation is held by address only and must outlive each queued task.
        ctx_.run_async([automation = &ctx_.automation, config] {
            automation->prepare_login_page_and_fill_credentials(config);
        });
    });
}

void SettingsCommands::on_close_session() {
    // The close waits behind the run on the worker; cut short, the run lets go soon.
    if (!ctx_.confirm_ending_run()) return;
    ctx_.abort_run();
    ctx_.run_async([automation = &ctx_.automation] { automation->close(); });
}

void SettingsCommands::on_save_login_session() {
    ctx_.run_async([automation = &ctx_.automation] { automation->save_session_state(); });
}

// Settings file and remembered account.

void SettingsCommands::on_save_config() {
    ctx_.destroy_editor();
    ctx_.feedback.unless_refused([&] {
        ConfigRecord config = get_config();
        // Only this local record loses the password: the file writer never receives it, and the
        // panel's field keeps it.
        config.erase("login_password");
        const auto path = ctx_.feedback.prompts().save_file(
            QStringLiteral("설정 저장"), {}, QStringLiteral("JSON (*.json);;모든 파일 (*)"),
            QStringLiteral("json"));
        if (!path) return;
        storage::save_settings_file(path->toStdString(), config, ctx_.jobs);
        ctx_.feedback.log(storage::settings_saved_line(path->toStdString()));
    });
}

void SettingsCommands::on_load_config() {
    const auto path = ctx_.feedback.prompts().open_file(
        QStringLiteral("설정 불러오기"), QStringLiteral("JSON (*.json);;모든 파일 (*)"));
    if (!path) return;
    ctx_.feedback.unless_refused([&] {
        // The file is read in full before anything changes, so a throw here or a cancel below
        // leaves the panel, the words and the list as they were.
        storage::LoadedSettings loaded =
            storage::load_settings_file(path->toStdString(), ctx_.default_pdf_file3);
        // A settings file always brings its list, an empty one included: the settings wait
        // with it for the answer.
        if (ask_how_to_load(ctx_.feedback.prompts(), ctx_.jobs, false) == LoadChoice::cancel)
            return;
        // The callback moves out of `loaded` and refers to locals, so it must run at most once and
        // before this function returns. A setting missing from the loaded fields keeps its current
        // value in the panel.
        ctx_.change_job_list([&] {
            for (const ConfigField& field : loaded.fields) ctx_.panel.set_field(field);
            ctx_.success_words = std::move(loaded.success_words);
            return JobListChange{std::move(loaded.jobs), JobListRows::replaced,
                                 storage::settings_loaded_line(path->toStdString())};
        });
    });
}

void SettingsCommands::on_save_credentials() {
    const std::string path = storage::credentials_file_path();
    // The two texts come straight from the panel rather than through get_config, so an unreadable
    // timeout does not stop the account from being saved.
    ctx_.feedback.unless_refused([&] {
        storage::save_account(path, ctx_.panel.text_of("login_id"),
                              ctx_.panel.text_of("login_password"), ctx_.credential_store);
        ctx_.feedback.log(storage::account_saved_line(path));
    });
}

void SettingsCommands::on_load_credentials(bool silent) {
    const storage::AccountLoad loaded =
        storage::load_account(storage::credentials_file_path(), silent, ctx_.credential_store);
    if (loaded.fields) {
        ctx_.panel.set_field({"login_id", loaded.fields->login_id});
        ctx_.panel.set_field({"login_password", loaded.fields->login_password});
    }
    // Fields, messages and refusal are handled independently, so one load may deliver several of
    // them; the refusal's box comes last, after the log lines.
    for (const auto& message : loaded.log_messages) ctx_.feedback.log(message);
    if (loaded.refusal) ctx_.feedback.show_refusal(*loaded.refusal);
}

}  // namespace tavno
