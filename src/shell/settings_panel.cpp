/*
 * Builds the settings band and keeps each setting's value in `vars_` under its key, whether or not
 * a widget shows it. Entries are bound to their variables as they are created, so reading and
 * setting go through `vars_` and never touch the widgets directly. Button presses leave the band
 * as signals, and it does no browser or file work itself.
 */
#include "shell/settings_panel.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/panel_parts.hpp"

namespace tavno {

SettingsPanel::SettingsPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("로그인 / 실행 설정"), parent) {
    // The band keeps its natural height; the bands below take what the window has beyond it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    // The last numbers are row, column, width in characters and column span. The entry sits one
    // column right of its label: the list address, at column 4 with span 3, fills columns 5 to 7.
    add_cfg_entry(grid, QStringLiteral("아이디"), "login_id", 0, 0, 18);
    add_cfg_entry(grid, QStringLiteral("비밀번호"), "login_password", 0, 2, 18, 1, true);
    add_cfg_entry(grid, QStringLiteral("로그인 URL"), "login_url", 1, 0, 55, 3);
    add_cfg_entry(grid, QStringLiteral("목록 URL"), "call_list_url", 1, 4, 45, 3);

    // These four have no widget. The numbers are kept as text like the typed fields, and a new
    // panel starts with dry_run on and headless off.
    vars_.add("slow_mo_ms", FieldVar::text(QStringLiteral("0")));
    vars_.add("default_timeout_ms", FieldVar::text(QStringLiteral("15000")));
    vars_.add("headless", FieldVar::flag(false));
    vars_.add("dry_run", FieldVar::flag(true));

    // The order matters: the loop below picks buttons by position, counted from 0. Inserting one
    // before the sixth would shift index 5 onto a different button.
    QHBoxLayout* buttons = button_row(
        this, {
                  {QStringLiteral("로그인(아이디/비번만 입력)"), &SettingsPanel::login_clicked},
                  {QStringLiteral("스타트"), &SettingsPanel::start_clicked},
                  {QStringLiteral("계정 저장"), &SettingsPanel::save_account_clicked},
                  {QStringLiteral("계정 불러오기"), &SettingsPanel::load_account_clicked},
                  {QStringLiteral("설정 저장"), &SettingsPanel::save_settings_clicked},
                  {QStringLiteral("설정 불러오기"), &SettingsPanel::load_settings_clicked},
                  {QStringLiteral("세션 종료"), &SettingsPanel::close_session_clicked},
                  {QStringLiteral("로그인 세션 저장"), &SettingsPanel::save_session_clicked},
              });
    // 로그인, 스타트, 설정 불러오기, 로그인 세션 저장.
    for (const int index : {0, 1, 5, 7}) run_exclusive_.push_back(button_in(buttons, index));
    grid->setRowMinimumHeight(2, 0);
    grid->addLayout(buttons, 3, 0, 1, 7, Qt::AlignLeft);

    auto* note = new QLabel(QStringLiteral(
        "로그인 버튼은 아이디/비밀번호만 자동 입력합니다. 문자/추가 인증/숫자 입력은 수동 진행"));
    note->setStyleSheet(QStringLiteral("color: #9a3b00;"));
    grid->addWidget(note, 4, 0, 1, 7, Qt::AlignLeft);
}

void SettingsPanel::add_cfg_entry(QGridLayout* grid, const QString& label, const std::string& key,
                                  int row, int column, int width, int columnspan, bool masked) {
    QLineEdit* entry =
        add_labelled_entry(grid, label, key, vars_.add(key, FieldVar::text()), row, column);
    entry->setMinimumWidth(chars_to_pixels(entry, width));
    if (masked) {
        // Masking changes only what is drawn; fields() and text_of() still return the real
        // password. Character code 42 is the asterisk.
        entry->setEchoMode(QLineEdit::Password);
        entry->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    grid->addWidget(entry, row, column + 1, 1, columnspan);
}

// Covers only the buttons the constructor gathered; the other four, closing the session among
// them, stay as they are.
void SettingsPanel::set_run_exclusive_enabled(bool enabled) {
    for (QPushButton* button : run_exclusive_) button->setEnabled(enabled);
}

std::vector<ConfigField> SettingsPanel::fields() const {
    std::vector<ConfigField> fields;
    for (const auto& [key, var] : vars_) {
        // Flags leave as bool and the rest as UTF-8 text, so slow_mo_ms is handed out as the
        // string "0", not as a number.
        if (var.is_flag())
            fields.push_back({key, var.get_flag()});
        else
            fields.push_back({key, var.get_text().toStdString()});
    }
    return fields;
}

void SettingsPanel::set_field(const ConfigField& field) {
    FieldVar* var = vars_.find(field.key);
    if (!var) return;
    // The type of the incoming value picks the setter, not the variable's own type, so headless
    // and dry_run must arrive as bool and the others as text.
    if (const bool* flag = std::get_if<bool>(&field.value))
        var->set_flag(*flag);
    else
        var->set_text(QString::fromStdString(std::get<std::string>(field.value)));
}

std::string SettingsPanel::text_of(const std::string& key) const {
    const FieldVar* var = vars_.find(key);
    // An unknown key gives the same empty string as an empty field, so a caller cannot tell the
    // two apart.
    return var ? var->get_text().toStdString() : std::string();
}

}  // namespace tavno
