#include "jobs/row_result.hpp"

#include "jobs/value_rules.hpp"

namespace tavno {

std::string_view run_result(std::string_view result) {
    while (const std::size_t n = white_space_prefix_size(result)) result.remove_prefix(n);
    if (result.starts_with(kPreCheckPrefix)) return {};
    return result;
}

ResultOutcome result_outcome(std::string_view result) {
    result = run_result(result);
    if (result.starts_with("실패")) return ResultOutcome::failure;
    if (result.starts_with("확인 필요")) return ResultOutcome::to_check;
    if (!result.starts_with("성공")) return ResultOutcome::none;
    return result.find("확인 필요") != std::string_view::npos ? ResultOutcome::to_check
                                                              : ResultOutcome::success;
}

}  // namespace tavno
