#pragma once
// The settings band's commands: the remembered account, the settings file, and the browser
// session (login, close, save). The session's browser work is queued for the worker; the window
// never waits on it.

#include <functional>

#include "jobs/config_record.hpp"
#include "jobs/success_words.hpp"
#include "shell/command_context.hpp"

namespace tavno {

class JobList;
class SettingsPanel;
class TavnoAutomation;

namespace storage {
class CredentialStore;
}

class SettingsCommands {
  public:
    // What the band's commands need of the window.
    struct Context {
        SettingsPanel& panel;
        // The success words the technician taught: in every settings record, replaced by a
        // loaded settings file's.
        SuccessWords& success_words;
        storage::CredentialStore& credential_store;
        CommandFeedback feedback;
        // The settings file holds the job list too: saved as it stands, replaced on loading.
        const JobList& jobs;
        const std::string& default_pdf_file3;
        ChangeJobList change_job_list;
        std::function<void()> destroy_editor;
        // Browser work goes to the worker, against the window's one automation.
        TavnoAutomation& automation;
        std::function<void(std::function<void()>)> run_async;
        // Asks before a command ends a run that has not ended; true when there is none or on yes.
        std::function<bool()> confirm_ending_run;
        // Cuts the run short at its next step boundary.
        std::function<void()> abort_run;
    };

    explicit SettingsCommands(Context context);

    // The settings record from the fields, with the taught success words; refuses with "입력 오류"
    // when a field cannot be read.
    ConfigRecord get_config() const;

    // Browser session.
    void on_login();
    void on_close_session();
    void on_save_login_session();

    // Settings file and remembered account.
    void on_save_config();
    void on_load_config();
    void on_save_credentials();
    void on_load_credentials(bool silent = false);

  private:
    Context ctx_;
};

}  // namespace tavno
