/*
 * Builds the main window as three stacked bands, settings, job list and log, and keeps the table's
 * selection in step with the list. Buttons, the table's signals and the confirmer field reach
 * App's commands through run_guarded. Each text field is registered under a key in vars or
 * bulk_vars and bound to its line edit, so other code can work with the key instead of the widget.
 * The table shows jobs through a model; a refresh rebuilds that model, selects the remembered row
 * again and derives selected_job_index from the table. The bands must be built before any refresh,
 * because it uses the table and model they create.
 */
#include "shell/app.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "shell/command_guard.hpp"
#include "shell/job_table_model.hpp"
#include "shell/job_table_view.hpp"

namespace tavno {

namespace {

// An empty command gives a button with no connection, which the caller can wire through the
// returned pointer. The button is also the context object of its connection, so the stored command
// goes away with the button. It has no parent until its layout ends up on a widget, which then
// owns it.
QPushButton* add_button(QBoxLayout* bar, const QString& text, std::function<void()> command) {
    auto* button = new QPushButton(text);
    if (command)
        QObject::connect(button, &QPushButton::clicked, button,
                         [command = std::move(command)] { run_guarded(command); });
    bar->addWidget(button);
    return button;
}

// Works as add_button does, but for a grid in which everything sits in row 0, so the caller
// chooses only the column. That column must lie past the label and field pairs already placed in
// the row.
QPushButton* grid_button(QGridLayout* grid, const QString& text, int column,
                         std::function<void()> command) {
    auto* button = new QPushButton(text);
    if (command)
        QObject::connect(button, &QPushButton::clicked, button,
                         [command = std::move(command)] { run_guarded(command); });
    grid->addWidget(button, 0, column, Qt::AlignLeft);
    return button;
}

// The 12 pixels are added once, whatever the character count. With an average character width of
// 7, 18 characters give 18 * 7 + 12 = 138 pixels. The width follows the widget's font at the time
// of the call, so a font set later does not change it.
int chars_to_pixels(const QWidget* widget, int chars) {
    return chars * widget->fontMetrics().averageCharWidth() + 12;
}

QGroupBox* labelled_frame(const QString& title) {
    auto* frame = new QGroupBox(title);
    return frame;
}

// The log keeps its classic console face where the machine has it, any monospace font elsewhere.
QFont log_font() {
    QFont font(QStringLiteral("Consolas"), 9);
    // Qt tries the families in this order, so the system's fixed font comes last, as the one the
    // machine is sure to name. The style hint below guides the match if none of them is found.
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("NanumGothicCoding"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// A read-only text pane that asks for a fixed number of text lines.
class LogPane : public QPlainTextEdit {
  public:
    explicit LogPane(int lines) : lines_(lines) {}
    // Only the height is replaced; the width stays the base class's. The frame and the document
    // margin count twice, for top and bottom. With 11 lines of 15 pixels, a frame of 1 and a
    // margin of 4, the height is 165 + 2 + 8 = 175. This is a wish and not a limit, so the layout
    // may still stretch or shrink the pane.
    QSize sizeHint() const override {
        const int height = fontMetrics().lineSpacing() * lines_ + 2 * frameWidth() +
                           static_cast<int>(2 * document()->documentMargin());
        return {QPlainTextEdit::sizeHint().width(), height};
    }

  private:
    int lines_;
};

}  // namespace

void App::_build_ui() {
    auto* outer = new QWidget;
    auto* layout = new QVBoxLayout(outer);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    root->setCentralWidget(outer);

    // Each builder appends its frame to the layout of outer, so the order of these calls is the
    // order on the screen. The itemAt indexes below depend on it: 0 is the settings, 1 the job
    // list, 2 the log. Adding or moving a band means changing those indexes too.
    _build_config_frame(outer);
    _build_jobs_frame(outer);
    _build_log_frame(outer);
    // With no stretch factors, the height beyond what the bands ask for is shared equally by the
    // two expanding bands; the settings band keeps its natural height.
    layout->itemAt(0)->widget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->itemAt(1)->widget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->itemAt(2)->widget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

// The label takes one column and the field the next columnspan columns. An entry at column 0 with
// a span of 3 thus fills columns 0 to 3, and its neighbour in the same row starts at column 4. The
// width is counted in characters and is only a minimum.
void App::_add_cfg_entry(QGridLayout* grid, const QString& label, const std::string& key, int row,
                         int column, int width, int columnspan, bool masked) {
    grid->addWidget(new QLabel(label), row, column, Qt::AlignLeft | Qt::AlignVCenter);
    auto* entry = new QLineEdit;
    entry->setObjectName(QString::fromStdString(key));
    entry->setMinimumWidth(chars_to_pixels(entry, width));
    if (masked) {
        entry->setEchoMode(QLineEdit::Password);
        // The style property takes a character code, and 42 is the asterisk, so it replaces the
        // style's own masking character.
        entry->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    // The variable's key is also the widget's object name, so the two must stay the same for code
    // that finds the field by either.
    vars.add(key, FieldVar::text()).bind(entry);
    grid->addWidget(entry, row, column + 1, 1, columnspan);
}

void App::_build_config_frame(QWidget* outer) {
    auto* frame = labelled_frame(QStringLiteral("로그인 / 실행 설정"));
    outer->layout()->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    _add_cfg_entry(grid, QStringLiteral("아이디"), "login_id", 0, 0, 18);
    _add_cfg_entry(grid, QStringLiteral("비밀번호"), "login_password", 0, 2, 18, 1, true);
    _add_cfg_entry(grid, QStringLiteral("로그인 URL"), "login_url", 1, 0, 55, 3);
    _add_cfg_entry(grid, QStringLiteral("목록 URL"), "call_list_url", 1, 4, 45, 3);

    // Settings without a widget: only a loaded settings file changes them.
    vars.add("slow_mo_ms", FieldVar::text(QStringLiteral("0")));
    vars.add("default_timeout_ms", FieldVar::text(QStringLiteral("15000")));
    vars.add("headless", FieldVar::flag(false));
    vars.add("dry_run", FieldVar::flag(true));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    add_button(buttons, QStringLiteral("로그인(아이디/비번만 입력)"), [this] { on_login(); });
    add_button(buttons, QStringLiteral("스타트"), [this] { on_start(); });
    add_button(buttons, QStringLiteral("계정 저장"), [this] { on_save_credentials(); });
    add_button(buttons, QStringLiteral("계정 불러오기"), [this] { on_load_credentials(false); });
    add_button(buttons, QStringLiteral("설정 저장"), [this] { on_save_config(); });
    add_button(buttons, QStringLiteral("설정 불러오기"), [this] { on_load_config(); });
    add_button(buttons, QStringLiteral("세션 종료"), [this] { on_close_session(); });
    add_button(buttons, QStringLiteral("로그인 세션 저장"), [this] { on_save_login_session(); });
    buttons->addStretch(1);
    grid->setRowMinimumHeight(2, 0);
    grid->addLayout(buttons, 3, 0, 1, 7, Qt::AlignLeft);

    auto* note = new QLabel(QStringLiteral(
        "로그인 버튼은 아이디/비밀번호만 자동 입력합니다. 문자/추가 인증/숫자 입력은 수동 진행"));
    note->setStyleSheet(QStringLiteral("color: #9a3b00;"));
    grid->addWidget(note, 4, 0, 1, 7, Qt::AlignLeft);
}

// Group n takes columns 2n and 2n + 1 of row 0, so group 3 has its label in column 6 and its field
// in column 7. Groups in one grid must have different numbers, or their widgets would share cells.
// Of these fields only batch_confirmer reacts to each change of its text; the others get no
// handler here.
void App::_add_bulk_entry(QGridLayout* grid, const QString& label, const std::string& key,
                          int group, int width, const QString& initial) {
    grid->addWidget(new QLabel(label), 0, 2 * group, Qt::AlignLeft | Qt::AlignVCenter);
    auto* entry = new QLineEdit;
    entry->setObjectName(QString::fromStdString(key));
    entry->setFixedWidth(chars_to_pixels(entry, width));
    bulk_vars.add(key, FieldVar::text(initial)).bind(entry);
    grid->addWidget(entry, 0, 2 * group + 1, Qt::AlignLeft);
    // The initial text is in place before the watcher, so building the window applies nothing.
    if (key == "batch_confirmer")
        QObject::connect(entry, &QLineEdit::textChanged, entry,
                         [this] { run_guarded([this] { _on_batch_confirmer_changed(); }); });
}

void App::_build_jobs_frame(QWidget* outer) {
    auto* frame = labelled_frame(QStringLiteral("작업 목록 (리스트에서 직접 입력/수정)"));
    outer->layout()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    auto* commands = new QHBoxLayout;
    commands->setSpacing(8);
    add_button(commands, QStringLiteral("TXT 시리얼 불러오기"),
               [this] { load_serials_from_txt_files(); });
    add_button(commands, QStringLiteral("엑셀 불러오기"), [this] { load_jobs_from_excel_file(); });
    add_button(commands, QStringLiteral("첨부파일3 PDF 선택"),
               [this] { select_default_pdf_file3(); });
    add_button(commands, QStringLiteral("빈 행 추가"), [this] { add_blank_row(); });
    add_button(commands, QStringLiteral("선택 행 삭제"), [this] { on_delete_job(); });
    add_button(commands, QStringLiteral("선택 행 복사"), [this] { duplicate_selected_row(); });
    add_button(commands, QStringLiteral("엑셀 샘플 다운로드"),
               [this] { save_excel_sample_template(); });
    commands->addStretch(1);
    column->addLayout(commands);

    column->addSpacing(8);
    auto* time_row = new QGridLayout;
    time_row->setHorizontalSpacing(8);
    _add_bulk_entry(time_row, QStringLiteral("일괄 시작시간"), "batch_start_time", 0, 8,
                    QStringLiteral("12:00"));
    _add_bulk_entry(time_row, QStringLiteral("일괄 완료시간"), "batch_end_time", 1, 8,
                    QStringLiteral("13:00"));
    _add_bulk_entry(time_row, QStringLiteral("총 이동시간(분)"), "batch_total_move_min", 2, 8,
                    QStringLiteral("60"));
    _add_bulk_entry(time_row, QStringLiteral("총 작업시간(분, 선택)"), "batch_total_work_min", 3,
                    12);
    // Groups 0 to 3 fill columns 0 to 7, which makes 8 the first free column. Another group would
    // have to move this button and the stretch column after it.
    grid_button(time_row, QStringLiteral("시간 자동분배 적용"), 8,
                [this] { apply_bulk_time_distribution(); });
    // The empty column 9 takes the spare width, so the fields and the button stay together at the
    // left.
    time_row->setColumnStretch(9, 1);
    column->addLayout(time_row);

    column->addSpacing(4);
    auto* confirmer_row = new QGridLayout;
    confirmer_row->setHorizontalSpacing(8);
    _add_bulk_entry(confirmer_row, QStringLiteral("확인자 일괄 입력"), "batch_confirmer", 0, 16);
    grid_button(confirmer_row, QStringLiteral("확인자 전체 적용"), 2,
                [this] { apply_batch_confirmer(false); });
    // The literal is used twice, as the button's text and as the visit type written to the rows,
    // so changing only one makes the button apply something other than it says.
    grid_button(confirmer_row, QStringLiteral("미터확인"), 3,
                [this] { apply_visit_type_bulk("미터확인"); });
    grid_button(confirmer_row, QStringLiteral("예방점검"), 4,
                [this] { apply_visit_type_bulk("예방점검"); });
    confirmer_row->setColumnStretch(5, 1);
    column->addLayout(confirmer_row);

    column->addSpacing(10);
    auto* tip = new QLabel(QStringLiteral(
        "한 번 클릭해서 직접 수정하세요. 방문목적은 위 버튼으로 전체 일괄 적용할 수 있습니다."));
    tip->setStyleSheet(QStringLiteral("color: #555;"));
    column->addWidget(tip, 0, Qt::AlignLeft);
    column->addSpacing(4);

    jobs_tree = new JobTableView;
    // The view is the model's parent, so the model is destroyed with it. The model is built on
    // jobs itself, and the table's row numbers are used as positions in that list.
    jobs_model = new JobTableModel(jobs, jobs_tree);
    jobs_tree->setModel(jobs_model);
    auto* header = jobs_tree->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(0, 60);
    // Column 0 is not an editable one, so entry i of EDITABLE_COLUMNS belongs to table column i +
    // 1. The model has to be set before this, because the header has no sections to resize without
    // it.
    for (size_t i = 0; i < EDITABLE_COLUMNS.size(); ++i)
        header->resizeSection(static_cast<int>(i) + 1, EDITABLE_COLUMNS[i].width);
    header->setStretchLastSection(false);
    column->addWidget(jobs_tree);

    // The selection model exists only after setModel, and setting another model would replace it,
    // leaving this connection on the old one.
    QObject::connect(jobs_tree->selectionModel(), &QItemSelectionModel::selectionChanged, jobs_tree,
                     [this] { run_guarded([this] { on_tree_select(); }); });
    QObject::connect(jobs_tree, &JobTableView::left_pressed, jobs_tree, [this](QPoint pos) {
        run_guarded([this, pos] { on_tree_single_click_edit(pos); });
    });
}

void App::_build_log_frame(QWidget* outer) {
    auto* frame = labelled_frame(QStringLiteral("로그"));
    outer->layout()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 10, 10, 10);
    log_text = new LogPane(11);
    log_text->setReadOnly(true);
    // The font must be set before the minimum height is computed, because that height comes from
    // the font's line spacing: at 15 pixels a line, six lines give 90.
    log_text->setFont(log_font());
    log_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // When the window is too short for every band, the log still shows a few lines.
    log_text->setMinimumHeight(log_text->fontMetrics().lineSpacing() * 6);
    column->addWidget(log_text);
}

// The selection is remembered as a position, not as a particular job. The lowest selected row is
// searched for because selectedRows promises no order. If row 2 is deleted, the job that moved up
// to position 2 is selected next. If row 4 of five was selected and one row is gone, 4 < 4 fails
// and no row is selected again.
void App::_refresh_jobs_tree() {
    std::optional<int> remembered;
    const QModelIndexList selected = jobs_tree->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        if (!remembered || index.row() < *remembered) remembered = index.row();

    jobs_model->rebuild();

    if (remembered && *remembered < static_cast<int>(jobs.size())) _select_row(*remembered, false);
    // Called directly, so that selected_job_index is right even when the rebuild and the selection
    // above raised no selectionChanged signal.
    on_tree_select();
}

// Both branches clear the old selection and select the whole row. Only make_current also moves the
// current index, the place from which keyboard navigation goes on.
void App::_select_row(int row, bool make_current) {
    const QModelIndex index = jobs_model->index(row, 0);
    auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    if (make_current)
        jobs_tree->selectionModel()->setCurrentIndex(index, flags);
    else
        jobs_tree->selectionModel()->select(index, flags);
}

// The index is cleared first, so an empty selection leaves it empty. With several rows the topmost
// wins: rows 5, 2 and 7 give 2.
void App::on_tree_select() {
    selected_job_index.reset();
    for (const QModelIndex& index : jobs_tree->selectionModel()->selectedRows())
        if (!selected_job_index || index.row() < *selected_job_index)
            selected_job_index = index.row();
}

}  // namespace tavno
