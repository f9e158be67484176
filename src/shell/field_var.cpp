/*
 * Holds settings and bulk-input values, either in the variable itself or in the line edit bound to
 * it, and finds them by key.
 */
#include "shell/field_var.hpp"

#include <QLineEdit>

namespace tavno {

FieldVar FieldVar::text(QString initial) {
    FieldVar var;
    var.text_ = std::move(initial);
    return var;
}

FieldVar FieldVar::flag(bool initial) {
    FieldVar var;
    var.is_flag_ = true;
    var.flag_ = initial;
    return var;
}

void FieldVar::bind(QLineEdit* entry) {
    entry_ = entry;
    entry_->setText(text_);
}

// entry_ turns null once its line edit is destroyed, and text_ answers again.
QString FieldVar::get_text() const { return entry_ ? entry_->text() : text_; }

void FieldVar::set_text(const QString& text) {
    text_ = text;
    if (entry_) entry_->setText(text);
}

FieldVar& FieldVars::add(const std::string& key, FieldVar var) {
    // May move the stored variables, so a reference returned earlier holds only until the next
    // add.
    vars_.emplace_back(key, std::move(var));
    return vars_.back().second;
}

FieldVar* FieldVars::find(const std::string& key) {
    return const_cast<FieldVar*>(std::as_const(*this).find(key));
}

const FieldVar* FieldVars::find(const std::string& key) const {
    for (const auto& [k, var] : vars_)
        if (k == key) return &var;
    return nullptr;
}

}  // namespace tavno
