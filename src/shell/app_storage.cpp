// Commands that save and load the settings file and the remembered account.
#include "shell/app.hpp"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "storage/account_file.hpp"
#include "storage/settings_file.hpp"

namespace tavno {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void App::show_box(const storage::Box& box) {
    if (box.kind == storage::BoxKind::warning)
        prompts->warning(qt(box.title), qt(box.text));
    else
        prompts->error(qt(box.title), qt(box.text));
}

void App::on_save_config() {
    _destroy_editor();
    ConfigRecord config = _get_config();
    config.erase("login_password");
    auto path = prompts->save_file(QStringLiteral("설정 저장"), {},
                                   QStringLiteral("JSON (*.json);;모든 파일 (*)"));
    if (!path) return;
    if (QFileInfo(*path).suffix().isEmpty()) *path += QStringLiteral(".json");
    try {
        storage::save_settings_file(path->toStdString(), config, jobs.records());
        enqueue_log(storage::settings_saved_line(path->toStdString()));
    } catch (const storage::Refusal& refusal) {
        show_box(refusal.box());
    }
}

void App::on_load_config() {
    const auto path = prompts->open_file(QStringLiteral("설정 불러오기"),
                                         QStringLiteral("JSON (*.json);;모든 파일 (*)"));
    if (!path) return;
    try {
        storage::LoadedSettings loaded =
            storage::load_settings_file(path->toStdString(), default_pdf_file3);
        for (const auto& [key, value] : loaded.fields) {
            FieldVar* var = vars.find(key);
            if (!var) continue;
            if (const bool* flag = std::get_if<bool>(&value))
                var->set_flag(*flag);
            else
                var->set_text(qt(std::get<std::string>(value)));
        }
        jobs.assign(std::move(loaded.jobs));
        _refresh_jobs_tree();
        enqueue_log(storage::settings_loaded_line(path->toStdString()));
    } catch (const storage::Refusal& refusal) {
        show_box(refusal.box());
    }
}

void App::on_save_credentials() {
    const std::string path = storage::_credentials_file_path();
    try {
        storage::save_account(path, vars.at("login_id").get_text().toStdString(),
                              vars.at("login_password").get_text().toStdString(),
                              *credential_store);
        enqueue_log(storage::account_saved_line(path));
    } catch (const storage::Refusal& refusal) {
        show_box(refusal.box());
    }
}

void App::on_load_credentials(bool silent) {
    const storage::AccountLoad loaded =
        storage::load_account(storage::_credentials_file_path(), silent, *credential_store);
    if (loaded.fields) {
        vars.at("login_id").set_text(qt(loaded.fields->login_id));
        vars.at("login_password").set_text(qt(loaded.fields->login_password));
    }
    for (const auto& message : loaded.log_messages) enqueue_log(message);
    if (loaded.box) show_box(*loaded.box);
}

}  // namespace tavno
