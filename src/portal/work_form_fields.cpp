/*
 * Looks up a form field by key with a linear search over the shared table.
 */
#include "portal/work_form_fields.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tavno {

const FormField& form_field(std::string_view key) {
    const auto* field = std::find_if(std::begin(kFormFields), std::end(kFormFields),
                                     [&](const FormField& f) { return f.key == key; });
    // A key outside the table throws, so callers never get an end pointer.
    if (field == std::end(kFormFields)) throw std::logic_error("no form field " + std::string(key));
    return *field;
}

}  // namespace tavno
