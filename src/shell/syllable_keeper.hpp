#pragma once
// Korean is typed through an input method that composes each syllable before it commits it. Qt
// drops the syllable still being composed when a line edit loses the focus or is read at Enter
// before the input method has committed it; this filter commits it into its field first.

#include <QObject>

namespace tavno {

class SyllableKeeper : public QObject {
  public:
    // Watches every line edit of the application for as long as it lives.
    explicit SyllableKeeper(QObject* parent);
    ~SyllableKeeper() override;
    SyllableKeeper(const SyllableKeeper&) = delete;
    SyllableKeeper& operator=(const SyllableKeeper&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tavno
