/*
 * Settles what a load does to the current rows: an empty list is replaced unasked, otherwise the
 * prompt gives the row count and how many hold run results, and the position of the chosen answer
 * decides.
 */
#include "shell/load_question.hpp"

#include <algorithm>

#include "jobs/row_result.hpp"
#include "shell/prompts.hpp"

namespace tavno {

namespace {

// A run's result is work a replace would throw away; a pre-check's is made again in moments.
int rows_with_results(const JobList& jobs) {
    const std::vector<RowResult>& results = jobs.results();
    return static_cast<int>(std::count_if(results.begin(), results.end(), is_run_result));
}

}  // namespace

LoadChoice ask_how_to_load(Prompts& prompts, const JobList& jobs, bool may_append) {
    if (jobs.empty()) return LoadChoice::replace;
    const QString text =
        QStringLiteral("현재 목록 %1행(결과 있는 행 %2행)을 불러온 목록으로 바꿀까요?")
            .arg(jobs.size())
            .arg(rows_with_results(jobs));
    QStringList answers{QStringLiteral("바꾸기")};
    if (may_append) answers << QStringLiteral("뒤에 붙이기");
    answers << QStringLiteral("취소");
    const int answer = prompts.choose(QStringLiteral("목록 불러오기"), text, answers);
    if (answer == 0) return LoadChoice::replace;
    // Without the append answer, position 1 is the cancel button, so may_append has to be tested
    // again.
    if (may_append && answer == 1) return LoadChoice::append;
    return LoadChoice::cancel;
}

}  // namespace tavno
