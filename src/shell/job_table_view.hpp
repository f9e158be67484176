#pragma once

#include <QTableView>

namespace tavno {

// The job table's widget: reports a left press after the view's own handling has selected the
// clicked row, so an editor opened then keeps the keyboard focus.
class JobTableView : public QTableView {
    Q_OBJECT
  public:
    explicit JobTableView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

  signals:
    void left_pressed(QPoint viewport_pos);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tavno
