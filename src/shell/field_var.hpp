#pragma once
// A settings or bulk-input value: a text or a flag, shown by an entry when one is bound to it.

#include <string>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace tavno {

class FieldVar {
  public:
    static FieldVar text(QString initial = {});
    static FieldVar flag(bool initial);

    bool is_flag() const { return is_flag_; }

    // The entry becomes the value's home: it takes the current text and holds every later one.
    void bind(QLineEdit* entry);

    QString get_text() const;
    void set_text(const QString& text);
    bool get_flag() const { return flag_; }
    void set_flag(bool value) { flag_ = value; }

  private:
    bool is_flag_ = false;
    bool flag_ = false;
    QString text_;
    QPointer<QLineEdit> entry_;
};

// Field variables by key, in the order the window creates them.
class FieldVars {
  public:
    FieldVar& add(const std::string& key, FieldVar var);
    FieldVar* find(const std::string& key);
    const FieldVar* find(const std::string& key) const;
    auto begin() const { return vars_.begin(); }
    auto end() const { return vars_.end(); }

  private:
    std::vector<std::pair<std::string, FieldVar>> vars_;
};

}  // namespace tavno
