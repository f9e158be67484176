#pragma once
// The run band: how far the run of the job list has come, what it is doing, and the button that
// stops it.

#include <optional>

#include <QGroupBox>

#include "portal/run_control.hpp"
#include "shell/run_ticket.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavno {

class RunPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit RunPanel(QWidget* parent = nullptr);

    // A run that has not ended: `done` of its `rows` have their result. The stop button works
    // while the run is queued or running.
    void show_run(RunState state, int done, int rows);
    // A run that is being cut short because the window closes.
    void show_closing();
    // How the last run ended; `end` is absent when it could not begin.
    void show_ended(std::optional<RunEnd> end, int done, int rows);

  signals:
    void stop_clicked();

  private:
    void show_count(int done, int rows);

    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* stop_;
};

}  // namespace tavno
