#pragma once
// The settings band: the login and the portal's addresses, the buttons of the browser session
// and of the settings and account files, and a note on the part of the login left to the user.

#include <string>
#include <vector>

#include <QGroupBox>

#include "jobs/config_record.hpp"
#include "shell/field_var.hpp"

class QGridLayout;
class QPushButton;

namespace tavno {

class SettingsPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    // The eight settings in the order the settings record lists them. Four have no widget:
    // only a loaded settings file changes them.
    std::vector<ConfigField> fields() const;
    // Sets one setting; a key this band does not hold is passed over.
    void set_field(const ConfigField& field);
    std::string text_of(const std::string& key) const;
    // The buttons that start browser work of their own or replace the whole job list: off while
    // a run is queued or going on.
    void set_run_exclusive_enabled(bool enabled);

  signals:
    void login_clicked();
    void start_clicked();
    void save_account_clicked();
    void load_account_clicked();
    void save_settings_clicked();
    void load_settings_clicked();
    void close_session_clicked();
    void save_session_clicked();

  private:
    void add_cfg_entry(QGridLayout* grid, const QString& label, const std::string& key, int row,
                       int column, int width = 20, int columnspan = 1, bool masked = false);

    FieldVars vars_;
    std::vector<QPushButton*> run_exclusive_;
};

}  // namespace tavno
