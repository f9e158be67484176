#pragma once
// The selected row's members that the table has no column for: visit type, categories, codes,
// work text and the three attachments, each editable; and the row's whole result, where a
// pre-check's problem is read in full, with the offer to teach the portal's words it ended on.

#include <map>
#include <optional>
#include <string>

#include <QGroupBox>

#include "jobs/job_record.hpp"
#include "jobs/row_result.hpp"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavno {

class RowDetailsPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit RowDetailsPanel(QWidget* parent = nullptr);

    // The row to show, with its result; none (nullptr) empties the fields and closes them.
    // to_teach: the press whose words the row's result offers to teach, if any.
    void show_row(const JobRecord* job, const RowResult* result = nullptr,
                  std::optional<AnsweredPress> to_teach = std::nullopt);
    // Off while a run holds the job list.
    void set_editable(bool editable);

  signals:
    // A field's text changed by the user, at Enter or when the field loses the focus.
    void member_edited(const std::string& key, const QString& text);
    void choose_attachment_clicked(const std::string& key);
    void teach_clicked();

  private:
    struct Attachment {
        QLabel* name;
        QLabel* problem;
        QPushButton* choose;
    };

    void add_member(const QString& label, const char* key, int row, int column);
    void add_attachment(int number, int row);
    void update_enabled();

    std::map<std::string, QLineEdit*> members_;
    std::map<std::string, Attachment> attachments_;
    QGridLayout* grid_ = nullptr;
    QLabel* result_;
    QPushButton* teach_;
    bool has_row_ = false;
    bool editable_ = true;
};

}  // namespace tavno
