#include "shell/run_panel.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/run_end_text.hpp"

namespace tavno {

namespace {

const QString kStop = QStringLiteral("중지");
const QString kStopping = QStringLiteral("중지 중…");

QString count_text(int done, int rows) { return QStringLiteral("%1/%2건").arg(done).arg(rows); }

// The words on the buttons carry no marked letter, so each command's key is told where the mouse
// and a screen reader look: the tooltip and the accessible description. A button's own shortcut
// presses it as a click would, and not at all while it is disabled, so a key never starts what
// the band refuses. Alt and a letter of the command's English name, as Korean programs mark
// their menus, leave the table's F2, Enter, Escape and Delete alone.
void give_key(QPushButton* button, QKeyCombination key, const QString& tip) {
    const QKeySequence sequence(key);
    button->setShortcut(sequence);
    const QString told =
        tip + QStringLiteral(" (") + sequence.toString(QKeySequence::NativeText) + QLatin1Char(')');
    button->setToolTip(told);
    button->setAccessibleDescription(told);
}

}  // namespace

RunPanel::RunPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("실행"), parent),
      progress_(new QProgressBar),
      status_(new QLabel(QStringLiteral("실행 중인 작업 없음"))),
      pre_check_(new QPushButton(QStringLiteral("사전 점검"))),
      stop_(new QPushButton(kStop)),
      rerun_failed_(new QPushButton(QStringLiteral("실패 행 다시 실행"))),
      continue_(new QPushButton(QStringLiteral("이어서 실행"))),
      open_records_(new QPushButton(QStringLiteral("실행 기록 폴더"))),
      export_results_(new QPushButton(QStringLiteral("결과 내보내기"))),
      list_locked_(new QLabel(QStringLiteral(
          "실행 중에는 작업 목록을 바꿀 수 없습니다 — 중지 후 고치고 '이어서 실행'"))) {
    lay_out();
    give_keys();
    connect(pre_check_, &QPushButton::clicked, this, &RunPanel::pre_check_clicked);
    connect(stop_, &QPushButton::clicked, this, &RunPanel::stop_clicked);
    connect(rerun_failed_, &QPushButton::clicked, this, &RunPanel::rerun_failed_clicked);
    connect(continue_, &QPushButton::clicked, this, &RunPanel::continue_clicked);
    connect(open_records_, &QPushButton::clicked, this, &RunPanel::open_records_clicked);
    connect(export_results_, &QPushButton::clicked, this, &RunPanel::export_results_clicked);
    show_count(0, 0);
    stop_->setEnabled(false);
    rerun_failed_->setEnabled(false);
    continue_->setEnabled(false);
}

void RunPanel::lay_out() {
    // A single line, and a second during a run: the job list and the log share the window's
    // height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(4);
    auto* row = new QHBoxLayout;
    lines->addLayout(row);
    list_locked_->setObjectName(QStringLiteral("run_list_locked"));
    list_locked_->setStyleSheet(QStringLiteral("color: #555;"));
    list_locked_->hide();
    lines->addWidget(list_locked_);
    row->setSpacing(8);
    progress_->setObjectName(QStringLiteral("run_progress"));
    progress_->setAccessibleName(QStringLiteral("실행 진행"));
    progress_->setFixedWidth(240);
    status_->setObjectName(QStringLiteral("run_status"));
    row->addWidget(progress_);
    row->addWidget(status_, 1);
    row->addWidget(pre_check_);
    row->addWidget(stop_);
    row->addWidget(rerun_failed_);
    row->addWidget(continue_);
    row->addWidget(open_records_);
    row->addWidget(export_results_);
}

void RunPanel::give_keys() {
    give_key(pre_check_, Qt::ALT | Qt::Key_P,
             QStringLiteral("포털에서 아무것도 바꾸지 않고, 실행 결과가 없는 행이 목록에 있는지와 "
                            "시간·미터·첨부파일을 미리 확인합니다"));
    give_key(stop_, Qt::ALT | Qt::Key_S, QStringLiteral("진행 중인 행을 마친 뒤 실행을 멈춥니다"));
    give_key(rerun_failed_, Qt::ALT | Qt::Key_R,
             QStringLiteral("실패한 행과, 완료 후에도 목록에 남은 행을 뺀 '확인 필요' 행만 "
                            "다시 실행합니다"));
    give_key(continue_, Qt::ALT | Qt::Key_C,
             QStringLiteral("결과가 없는 행과 지난 실행이 중단된 행을 실행합니다 (중지나 오류 "
                            "뒤에 이어서)"));
    give_key(open_records_, Qt::ALT | Qt::Key_O,
             QStringLiteral("가장 최근 실행의 기록 폴더(run.jsonl, log.txt, 실패 화면)를 엽니다"));
    give_key(export_results_, Qt::ALT | Qt::Key_E,
             QStringLiteral("작업 목록과 각 행의 결과를 엑셀(.xlsx) 또는 CSV 파일로 저장합니다"));
}

void RunPanel::show_run(RunState state, const RunProgress& progress) {
    const int done = progress.done;
    const int rows = progress.rows;
    show_count(done, rows);
    switch (state) {
        case RunState::queued:
            status_->setText(
                QStringLiteral("실행 대기 중: 앞의 브라우저 작업이 끝나면 시작합니다"));
            break;
        case RunState::running:
            status_->setText(progress_text(progress));
            break;
        case RunState::stopping:
            status_->setText(QStringLiteral("중지 요청됨: 진행 중인 행을 마치는 중 (") +
                             count_text(done, rows) + QLatin1Char(')'));
            break;
        case RunState::idle:
            break;
    }
    stop_->setText(state == RunState::stopping ? kStopping : kStop);
    stop_->setEnabled(state == RunState::queued || state == RunState::running);
}

void RunPanel::show_closing() {
    status_->setText(QStringLiteral("종료 중: 진행 중인 단계를 끊고 브라우저를 닫습니다"));
    stop_->setText(kStopping);
    stop_->setEnabled(false);
}

void RunPanel::show_ended(const RunEndSummary& summary) {
    show_count(summary.done, summary.rows);
    status_->setText(run_end_status_text(summary));
    stop_->setText(kStop);
    stop_->setEnabled(false);
}

void RunPanel::set_rerun_enabled(bool enabled) { rerun_failed_->setEnabled(enabled); }

void RunPanel::set_continue_enabled(bool enabled) { continue_->setEnabled(enabled); }

void RunPanel::set_pre_check_enabled(bool enabled) { pre_check_->setEnabled(enabled); }

void RunPanel::show_count(int done, int rows) {
    // An empty bar before the first run, rather than a busy indicator.
    progress_->setRange(0, std::max(rows, 1));
    progress_->setValue(std::min(done, std::max(rows, 1)));
    progress_->setFormat(rows > 0 ? QStringLiteral("%v/%m") : QString());
}

void RunPanel::show_list_locked(bool locked) { list_locked_->setVisible(locked); }

}  // namespace tavno
