/*
 * Shows one job record with its result and reports what the user does to it, without changing the
 * record itself. The constructor lays out the grid once and files the widgets under their record
 * keys; show_row then fills them by those keys. Edits and clicks leave as signals, with the key
 * where a member is concerned, so a change lasts only if the receiver stores it. Two flags decide
 * whether the fields accept input, has_row_ from show_row and editable_ from set_editable, and
 * update_enabled combines them.
 */
#include "shell/row_details_panel.hpp"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "shell/attachment_check.hpp"
#include "shell/success_words_commands.hpp"

namespace tavno {

namespace {

// A missing key, or a record that is no object, reads as empty text; the check comes first because
// a const record must not be indexed by a key it lacks.
QString member_text(const JobRecord& job, const std::string& key) {
    if (!job.is_object() || !job.contains(key)) return {};
    return QString::fromStdString(value_text(job[key]));
}

}  // namespace

RowDetailsPanel::RowDetailsPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("선택 행 상세"), parent),
      result_(new QLabel),
      teach_(new QPushButton) {
    setObjectName(QStringLiteral("row_details"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    // On a short screen the fields scroll rather than push the bands below off it.
    auto* scroll = new QScrollArea;
    // Lets the fields widen and narrow with the pane instead of keeping their own preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from the log straight to the first field; the pane scrolls to the field that has
    // the keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroll);
    auto* fields = new QWidget;
    scroll->setWidget(fields);
    grid_ = new QGridLayout(fields);
    QGridLayout* grid = grid_;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    // What the technician looks for first comes first, in view on a short screen: what became of
    // the row, then the files it sends; the members a visit type sets seldom need a look.
    auto* result_label = new QLabel(QStringLiteral("결과"));
    grid->addWidget(result_label, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    result_->setObjectName(QStringLiteral("row_details_result"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    result_->setAccessibleName(QStringLiteral("결과"));
    // The offer sits under the words it would teach, and only while the row has such words.
    auto* result_column = new QVBoxLayout;
    result_column->setSpacing(4);
    result_column->addWidget(result_);
    teach_->setObjectName(QStringLiteral("row_details_teach"));
    result_column->addWidget(teach_, 0, Qt::AlignLeft);
    // Spans columns 1 to 3, the width of an entry, the second label and the second entry below.
    grid->addLayout(result_column, 0, 1, 1, 3);
    connect(teach_, &QPushButton::clicked, this, &RowDetailsPanel::teach_clicked);
    // The attachment's number is also its grid row, so they fill rows 1 to 3 and the members start
    // at row 4.
    for (int number = 1; number <= 3; ++number) add_attachment(number, number);
    add_member(QStringLiteral("방문유형"), "visit_type", 4, 0);
    add_member(QStringLiteral("작업내용"), "handle", 4, 2);
    add_member(QStringLiteral("활동분류"), "act_cat", 5, 0);
    add_member(QStringLiteral("방문분류"), "vis_cat", 5, 2);
    add_member(QStringLiteral("방문목적"), "vis_obj", 6, 0);
    add_member(QStringLiteral("P코드"), "p_code", 6, 2);
    add_member(QStringLiteral("C코드"), "c_code", 7, 0);
    add_member(QStringLiteral("R코드"), "r_code", 7, 2);
    add_member(QStringLiteral("D코드"), "d_code", 8, 0);
    add_member(QStringLiteral("T코드"), "t_code", 8, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Row 9 holds nothing and takes the spare height, which keeps the rows above packed at the
    // top.
    grid->setRowStretch(9, 1);
    // Starts in the state without a row: empty, read-only and with no offer. It has to follow the
    // calls above, since it fills only widgets already in the maps.
    show_row(nullptr);
}

// Takes two grid columns, the label at column and the entry at column + 1, so a row has room for
// members at 0 and 2.
void RowDetailsPanel::add_member(const QString& label, const char* key, int row, int column) {
    auto* text = new QLabel(label);
    auto* entry = new QLineEdit;
    entry->setObjectName(QStringLiteral("row_details_") + QString::fromUtf8(key));
    entry->setAccessibleName(label);
    text->setBuddy(entry);
    grid_->addWidget(text, row, column);
    grid_->addWidget(entry, row, column + 1);
    members_[key] = entry;
    connect(entry, &QLineEdit::editingFinished, this, [this, entry, key = std::string(key)] {
        // Enter and the loss of focus both finish; only a change is an edit.
        if (entry->isModified()) {
            // Cleared before the signal: if the receiver opens a box, the entry loses the focus
            // and finishes again, and that must not report the same edit twice.
            entry->setModified(false);
            emit member_edited(key, entry->text());
        }
    });
}

// number counts from 1 and picks the key at number - 1, so 1 takes the first of kAttachmentKeys.
// The file has no entry to type in; it is replaced through the button alone.
void RowDetailsPanel::add_attachment(int number, int row) {
    const std::string key = kAttachmentKeys[static_cast<size_t>(number - 1)];
    const QString label = QStringLiteral("첨부파일%1").arg(number);
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("row_details_") + QString::fromStdString(key));
    auto* problem = new QLabel;
    problem->setObjectName(QStringLiteral("row_details_") + QString::fromStdString(key) +
                           QStringLiteral("_problem"));
    problem->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    auto* choose = new QPushButton(QStringLiteral("선택…"));
    choose->setAccessibleName(label + QStringLiteral(" 선택"));
    auto* line = new QHBoxLayout;
    line->addWidget(name, 1);
    line->addWidget(problem);
    line->addWidget(choose);
    grid_->addWidget(new QLabel(label), row, 0);
    grid_->addLayout(line, row, 1, 1, 3);
    attachments_[key] = {name, problem, choose};
    // The button reports only the key; the name on show changes at the next show_row.
    connect(choose, &QPushButton::clicked, this,
            [this, key] { emit choose_attachment_clicked(key); });
}

// Reads job and result during the call and keeps neither pointer, so a record changed later needs
// another call. Typed text that differs from the record is replaced by the record's.
void RowDetailsPanel::show_row(const JobRecord* job, const RowResult* result,
                               std::optional<AnsweredPress> to_teach) {
    has_row_ = job != nullptr;
    // Without a row, an empty object stands in, so the same loops blank every field.
    const JobRecord none = JobRecord::object();
    const JobRecord& shown = job ? *job : none;
    for (auto& [key, entry] : members_) {
        const QString text = member_text(shown, key);
        // A field being typed in keeps its text and cursor when nothing changed under it.
        if (entry->text() != text) entry->setText(text);
        // Needed even when the text was equal: a user who typed the very value the record now
        // holds would otherwise report an edit on leaving the field.
        entry->setModified(false);
    }
    for (auto& [key, attachment] : attachments_) {
        const QString path = member_text(shown, key).trimmed();
        const QFileInfo file(path);
        // The label has room for the file name only; the tooltip gives its folder. "/data/a.pdf"
        // shows "a.pdf" with "/data" as the tooltip.
        attachment.name->setText(path.isEmpty() ? QStringLiteral("(없음)") : file.fileName());
        attachment.name->setToolTip(path.isEmpty() ? QString()
                                                   : QDir::toNativeSeparators(file.absolutePath()));
        const auto problem = attachment_problem(path.toStdString());
        attachment.problem->setText(problem.value_or(QString()));
        attachment.problem->setVisible(problem.has_value());
    }
    result_->setText(result ? QString::fromStdString(result_words(*result)) : QString());
    // An offer without a row is ignored.
    const bool offers = job && to_teach;
    if (offers) {
        teach_->setText(teach_words_label(*to_teach));
        teach_->setAccessibleName(teach_->text());
    }
    teach_->setVisible(offers);
    // Comes after has_row_ is set, which it reads.
    update_enabled();
}

void RowDetailsPanel::set_editable(bool editable) {
    editable_ = editable;
    update_enabled();
}

void RowDetailsPanel::update_enabled() {
    // Both flags must hold, so selecting another row during a run does not open the fields, and
    // the end of a run does not open them without a row.
    const bool open = has_row_ && editable_;
    // Read-only rather than disabled, so the text can still be selected and copied.
    for (auto& [key, entry] : members_) entry->setReadOnly(!open);
    for (auto& [key, attachment] : attachments_) attachment.choose->setEnabled(open);
    teach_->setEnabled(open);
}

}  // namespace tavno
