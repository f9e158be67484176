#pragma once
// Before anything of the row is saved, every field the row gave a value is read back from the
// page and compared with the row: a call is completed only with the report the row asked for.

#include <optional>
#include <string>
#include <vector>

#include "jobs/job_record.hpp"
#include "portal/step_context.hpp"
#include "portal/work_form_fields.hpp"

namespace tavno {

// The report on the page is not the one the row asked for: nothing of the row is saved yet.
struct FormNotAsAsked : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A field as the page holds it.
struct FieldOnPage {
    // Elements the selector matches, and how many of them show.
    int matches = 0;
    int visible = 0;
    bool disabled = false;
    // The value; a select's chosen option's value, with its label beside it.
    std::string value;
    std::string label;
    // A select: whether it has an option of the asked label or value at all.
    bool offered = true;
    // A file input: the names of the files it holds.
    std::vector<std::string> files;
};

// What is wrong with the field for a row that asked `asked` (trimmed, not empty), in the words
// the row's result names it with ("컬러미터: 입력란 없음", "작업시작: 12:59 요청, 화면 03:26");
// none when it holds what was asked, or when a field that is not the report's substance is
// missing (the fill has named it among the row's unfinished steps).
std::optional<std::string> field_problem(const FormField& field, const std::string& asked,
                                         const FieldOnPage& on_page);

// Throws FormNotAsAsked naming every field that differs. `confirmer` is the name the signature
// step entered, empty when the row has none.
void read_back_work_form(const StepContext& ctx, const JobRecord& job,
                         const std::string& confirmer);

}  // namespace tavno
