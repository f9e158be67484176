#pragma once
// The run band: how far the run of the job list has come, what it is doing, the button that
// looks the rows over first, the one that stops the run, the button that runs the failed rows
// again, the one that opens the runs' records and the one that saves the table with its results.

#include <QGroupBox>

#include "portal/run_control.hpp"
#include "shell/progress_text.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavno {

struct RunEndSummary;

class RunPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit RunPanel(QWidget* parent = nullptr);

    // A run that has not ended. The stop button works while the run is queued or running.
    void show_run(RunState state, const RunProgress& progress);
    // A run that is being cut short because the window closes.
    void show_closing();
    // How the last run ended, with its rows' outcomes and its time.
    void show_ended(const RunEndSummary& summary);
    // Whether there are failed rows to run again, and no run is going on.
    void set_rerun_enabled(bool enabled);
    // Whether there are rows to go on with, and no run is going on.
    void set_continue_enabled(bool enabled);
    // Whether no run is going on.
    void set_pre_check_enabled(bool enabled);
    // While a run has the job list, a line under the band says why it cannot be changed.
    void show_list_locked(bool locked);

  signals:
    void pre_check_clicked();
    void stop_clicked();
    void rerun_failed_clicked();
    void continue_clicked();
    void open_records_clicked();
    void export_results_clicked();

  private:
    void lay_out();
    // Each command's key, told in its tooltip.
    void give_keys();
    void show_count(int done, int rows);

    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* pre_check_;
    QPushButton* stop_;
    QPushButton* rerun_failed_;
    QPushButton* continue_;
    QPushButton* open_records_;
    QPushButton* export_results_;
    QLabel* list_locked_;
};

}  // namespace tavno
