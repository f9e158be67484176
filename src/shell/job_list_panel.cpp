/*
 * Builds the job list band: a row of command buttons, two rows of bulk inputs and the job table
 * below them. Clicks leave as signals, and the band changes no job itself; whoever handles them
 * reads the typed values back through time_distribution_input and confirmer_name. Buttons that
 * change the list are collected in list_changing_ while the rows are built, so that
 * set_list_editable can switch them together.
 */
#include "shell/job_list_panel.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/job_table_view.hpp"
#include "shell/panel_parts.hpp"

namespace tavno {

namespace {

// Places the button in row 0 and connects nothing; the caller wires its click.
QPushButton* grid_button(QGridLayout* grid, const QString& text, int column) {
    auto* button = new QPushButton(text);
    grid->addWidget(button, 0, column, Qt::AlignLeft);
    return button;
}

}  // namespace

JobListPanel::JobListPanel(const JobList& jobs, QWidget* parent)
    : QGroupBox(QStringLiteral("작업 목록 (리스트에서 직접 입력/수정)"), parent) {
    // Lets the band take spare height, which gives the table room for more rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    column->addLayout(command_row());

    column->addSpacing(8);
    column->addLayout(time_row());

    column->addSpacing(4);
    column->addLayout(confirmer_row());

    column->addSpacing(10);
    auto* tip = new QLabel(QStringLiteral(
        "한 번 클릭해서 직접 수정하세요. 방문목적은 위 버튼으로 전체 일괄 적용할 수 있습니다."));
    tip->setStyleSheet(QStringLiteral("color: #555;"));
    column->addWidget(tip, 0, Qt::AlignLeft);
    column->addSpacing(4);

    table_ = new JobTableView(jobs);
    // The layout is installed on this panel, so adding the table makes the panel its parent and
    // owner.
    column->addWidget(table_);
}

QHBoxLayout* JobListPanel::command_row() {
    // The order matters: the loop below takes indexes 0 to 5 as list-changing, and the sample
    // download at index 6 stays enabled. A new button that changes the list belongs before the
    // sample, with the loop's limit raised.
    QHBoxLayout* commands = button_row(
        this, {
                  {QStringLiteral("TXT 시리얼 불러오기"), &JobListPanel::load_serials_clicked},
                  {QStringLiteral("엑셀 불러오기"), &JobListPanel::load_excel_clicked},
                  {QStringLiteral("첨부파일3 PDF 선택"), &JobListPanel::choose_pdf_clicked},
                  {QStringLiteral("빈 행 추가"), &JobListPanel::add_row_clicked},
                  {QStringLiteral("선택 행 삭제"), &JobListPanel::delete_row_clicked},
                  {QStringLiteral("선택 행 복사"), &JobListPanel::copy_row_clicked},
                  {QStringLiteral("엑셀 샘플 다운로드"), &JobListPanel::save_sample_clicked},
              });
    // Everything but the sample workbook changes the list.
    for (int index = 0; index < 6; ++index) list_changing_.push_back(button_in(commands, index));
    return commands;
}

QGridLayout* JobListPanel::time_row() {
    auto* row = new QGridLayout;
    row->setHorizontalSpacing(8);
    // Each group takes two columns, label then entry, so groups 0 to 3 fill columns 0 to 7 and the
    // button goes into column 8.
    add_bulk_entry(row, QStringLiteral("일괄 시작시간"), "batch_start_time", 0, 8,
                   QStringLiteral("12:00"));
    add_bulk_entry(row, QStringLiteral("일괄 완료시간"), "batch_end_time", 1, 8,
                   QStringLiteral("13:00"));
    add_bulk_entry(row, QStringLiteral("총 이동시간(분)"), "batch_total_move_min", 2, 8,
                   QStringLiteral("60"));
    // Starts empty because the total work time is optional.
    add_bulk_entry(row, QStringLiteral("총 작업시간(분, 선택)"), "batch_total_work_min", 3, 12);
    QPushButton* distribute = grid_button(row, QStringLiteral("시간 자동분배 적용"), 8);
    connect(distribute, &QPushButton::clicked, this, &JobListPanel::distribute_times_clicked);
    list_changing_.push_back(distribute);
    // The empty column after the button takes the spare width, which keeps the inputs together on
    // the left.
    row->setColumnStretch(9, 1);
    return row;
}

QGridLayout* JobListPanel::confirmer_row() {
    auto* row = new QGridLayout;
    row->setHorizontalSpacing(8);
    add_bulk_entry(row, QStringLiteral("확인자 일괄 입력"), "batch_confirmer", 0, 16);
    QPushButton* apply_confirmer = grid_button(row, QStringLiteral("확인자 전체 적용"), 2);
    connect(apply_confirmer, &QPushButton::clicked, this, &JobListPanel::apply_confirmer_clicked);
    list_changing_.push_back(apply_confirmer);
    // Columns 0 and 1 hold the confirmer's label and entry and column 2 its button, so the two
    // visit types land in 3 and 4, and the stretch goes to 5.
    int visit_type_column = 3;
    for (const QString& visit_type : {QStringLiteral("미터확인"), QStringLiteral("예방점검")}) {
        QPushButton* button = grid_button(row, visit_type, visit_type_column++);
        // visit_type is captured by value, since the loop variable is gone by the time of a click.
        // The button's label is also the value the signal carries, so rewording one changes the
        // other.
        connect(button, &QPushButton::clicked, this,
                [this, visit_type] { emit visit_type_clicked(visit_type); });
        list_changing_.push_back(button);
    }
    row->setColumnStretch(5, 1);
    return row;
}

void JobListPanel::add_bulk_entry(QGridLayout* grid, const QString& label, const std::string& key,
                                  int group, int width, const QString& initial) {
    // The reference from add is used within this call, before another add can move the variables.
    QLineEdit* entry = add_labelled_entry(
        grid, label, key, bulk_vars_.add(key, FieldVar::text(initial)), 0, 2 * group);
    entry->setFixedWidth(chars_to_pixels(entry, width));
    // For group 3 the label is in column 6 and the entry in column 7.
    grid->addWidget(entry, 0, 2 * group + 1, Qt::AlignLeft);
    // The initial text is in place before the watcher, so building the band emits nothing.
    if (key == "batch_confirmer") {
        // set_list_editable uses this pointer unchecked, so the confirmer row has to be built
        // under exactly this key.
        confirmer_entry_ = entry;
        connect(entry, &QLineEdit::textChanged, this, &JobListPanel::confirmer_changed);
    }
}

std::string JobListPanel::bulk_text(const std::string& key) const {
    // find's result is not checked: key has to be one that add_bulk_entry registered while the
    // band was built.
    return bulk_vars_.find(key)->get_text().toStdString();
}

TimeDistributionInput JobListPanel::time_distribution_input() const {
    // Filled by position, so the order has to match the members of TimeDistributionInput: start,
    // end, total move, total work.
    return {bulk_text("batch_start_time"), bulk_text("batch_end_time"),
            bulk_text("batch_total_move_min"), bulk_text("batch_total_work_min")};
}

// The time entries stay open to typing even when the list is locked, because their values reach
// the rows only through the distribute button, which is disabled here.
void JobListPanel::set_list_editable(bool editable) {
    for (QPushButton* button : list_changing_) button->setEnabled(editable);
    // The confirmer typed here goes to every row at once.
    confirmer_entry_->setReadOnly(!editable);
    table_->set_editing_enabled(editable);
    // Sent last, so listeners find the band already switched.
    emit list_editable_changed(editable);
}

std::string JobListPanel::confirmer_name() const { return bulk_text("batch_confirmer"); }

}  // namespace tavno
