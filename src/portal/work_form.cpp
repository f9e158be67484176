#include "portal/work_form.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"
#include "portal/field_element.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"
#include "portal/record_members.hpp"
#include "portal/work_form_fields.hpp"

namespace tavno {

namespace {

constexpr int kBodyClickMs = 800;

enum class Step {
    fill,
    // The auto-calc button, or the row's own purchase time when it turned auto-calc off.
    job_time,
    select,
    // The portal only takes the meter-check objective after another one was chosen first; that
    // one is only a way there.
    meter_check_detour,
    // The page's body clicked once, as a user's click leaves the last select.
    blur,
    work_text,
    attach,
};

struct FormStep {
    Step step;
    // The field the step fills; none for the body's click.
    const char* key;
};

// The form from top to bottom, in the order the portal expects it filled.
constexpr FormStep kFormSteps[] = {
    {Step::fill, "mov_time"},         {Step::fill, "arr_time"},
    {Step::fill, "job_fin_time"},     {Step::fill, "job_stb_time"},
    {Step::job_time, "pur_job_time"}, {Step::select, "act_cat"},
    {Step::select, "vis_cat"},        {Step::meter_check_detour, "vis_obj"},
    {Step::select, "vis_obj"},        {Step::blur, nullptr},
    {Step::fill, "p_code"},           {Step::fill, "c_code"},
    {Step::fill, "r_code"},           {Step::fill, "d_code"},
    {Step::fill, "t_code"},           {Step::work_text, "handle"},
    {Step::fill, "c_meter"},          {Step::fill, "b_meter"},
    {Step::attach, "file1"},          {Step::attach, "file2"},
    {Step::attach, "file3"},
};

// One row's pass over the form, collecting every step the row asked for that did not take.
class FormFill {
  public:
    FormFill(const StepContext& ctx, const JobRecord& job) : ctx_(ctx), job_(job) {}

    std::vector<std::string> take_all() {
        for (const FormStep& step : kFormSteps) take(step);
        return std::move(unfinished_);
    }

  private:
    std::string text_of(const char* key) const { return value_text(member_or_null(job_, key)); }

    void take(const FormStep& s) {
        const std::string selector = s.key ? std::string(form_field(s.key).selector) : "body";
        switch (s.step) {
            case Step::fill:
                return fill(selector, member_or_null(job_, s.key));
            case Step::job_time:
                return job_time(selector, s.key);
            case Step::select:
                return select(selector, trimmed(text_of(s.key)));
            case Step::meter_check_detour:
                if (trimmed(text_of(s.key)) == kMeterCheck)
                    select_if_present(ctx_, selector, "기타");
                return;
            case Step::blur:
                return probe::best_effort(
                    [&] { ctx_.page.locator(selector).first().click(kBodyClickMs); });
            case Step::work_text:
                return work_text(trimmed(text_of(s.key)));
            case Step::attach:
                return attach(selector, text_of(s.key));
        }
    }

    void fill(const std::string& selector, const nlohmann::ordered_json& value) {
        ctx_.step_boundary();
        if (!fill_if_present(ctx_, selector, value))
            unfinished_.push_back("입력 실패/스킵 (" + selector + ")");
    }

    void select(const std::string& selector, const std::string& value) {
        ctx_.step_boundary();
        if (!select_if_present(ctx_, selector, value))
            unfinished_.push_back("선택 실패/스킵 (" + selector + ")");
    }

    void attach(const std::string& selector, const std::string& path) {
        ctx_.step_boundary();
        if (attach_file(ctx_, selector, path)) return;
        std::error_code ignored;
        unfinished_.push_back(std::filesystem::exists(path, ignored)
                                  ? "첨부파일 실패 (" + selector + ")"
                                  : "첨부파일 없음 (" + selector + "): " + path);
    }

    void job_time(const std::string& selector, const char* key) {
        ctx_.step_boundary();
        if (uses_auto_calc(job_))
            click_if_exists_by_role(ctx_, "button", "자동계산");
        else
            fill(selector, member_or_null(job_, key));
    }

    void work_text(const std::string& handle) {
        ctx_.step_boundary();
        std::vector<probe::Candidate> boxes;
        for (const std::string_view box : kWorkTextBoxes) {
            const std::string selector(box);
            boxes.push_back(
                {selector, [&, selector] { field_element(ctx_, selector).fill(handle); }});
        }
        if (probe::first_that_works(boxes))
            ctx_.log("입력: 작업내용 = " + handle);
        else if (!handle.empty())
            unfinished_.push_back("입력 실패/스킵 (작업내용)");
    }

    const StepContext& ctx_;
    const JobRecord& job_;
    std::vector<std::string> unfinished_;
};

}  // namespace

std::vector<std::string> fill_work_form(const StepContext& ctx, const JobRecord& job) {
    return FormFill(ctx, job).take_all();
}

}  // namespace tavno
