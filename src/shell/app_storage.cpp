// Commands that save and load the settings file and the remembered account.
#include "shell/app.hpp"

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "shell/settings_panel.hpp"
#include "storage/account_file.hpp"
#include "storage/settings_file.hpp"

namespace tavno {

// The record is read and stripped of login_password before the dialog opens, so the settings
// written from it do not carry the password. Cancelling the dialog returns before anything is
// written or logged.
void App::on_save_config() {
    _destroy_editor();
    unless_refused([&] {
        ConfigRecord config = _get_config();
        config.erase("login_password");
        const auto path = prompts_->save_file(QStringLiteral("설정 저장"), {},
                                              QStringLiteral("JSON (*.json);;모든 파일 (*)"),
                                              QStringLiteral("json"));
        if (!path) return;
        storage::save_settings_file(path->toStdString(), config, jobs_.records());
        enqueue_log(storage::settings_saved_line(path->toStdString()));
    });
}

void App::on_load_config() {
    const auto path = prompts_->open_file(QStringLiteral("설정 불러오기"),
                                          QStringLiteral("JSON (*.json);;모든 파일 (*)"));
    if (!path) return;
    // The file is read inside the callback. Panel fields are set only once load_settings_file has
    // returned, so a load that throws leaves them as they were; the rows travel in the returned
    // change and are not put into jobs_ here.
    change_job_list([&] {
        storage::LoadedSettings loaded =
            storage::load_settings_file(path->toStdString(), default_pdf_file3_);
        for (const ConfigField& field : loaded.fields) settings_panel_->set_field(field);
        return JobListChange{std::move(loaded.jobs), Rows::replaced,
                             storage::settings_loaded_line(path->toStdString())};
    });
}

void App::on_save_credentials() {
    const std::string path = storage::credentials_file_path();
    unless_refused([&] {
        storage::save_account(path, settings_panel_->text_of("login_id"),
                              settings_panel_->text_of("login_password"), *credential_store_);
        enqueue_log(storage::account_saved_line(path));
    });
}

// The result has three independent parts, fields, log lines and a refusal, and one call may handle
// more than one of them. Without fields the panel keeps what it shows. The silent flag matters
// only inside load_account, since nothing here tests it.
void App::on_load_credentials(bool silent) {
    const storage::AccountLoad loaded =
        storage::load_account(storage::credentials_file_path(), silent, *credential_store_);
    if (loaded.fields) {
        settings_panel_->set_field({"login_id", loaded.fields->login_id});
        settings_panel_->set_field({"login_password", loaded.fields->login_password});
    }
    for (const auto& message : loaded.log_messages) enqueue_log(message);
    if (loaded.refusal) show_refusal(*loaded.refusal);
}

}  // namespace tavno
