// Start: the whole job list as one run.
#include "shell/app.hpp"

#include <numeric>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"

namespace tavno {

void App::on_start() {
    unless_refused([&] {
        if (jobs_.empty())
            throw Refusal(Refusal::Kind::warning, "작업 없음", "작업 목록이 비어 있습니다.");
        std::vector<size_t> rows(jobs_.size());
        std::iota(rows.begin(), rows.end(), size_t{0});
        start_run(rows, true);
    });
}

}  // namespace tavno
