#pragma once
// The one table ./benchmark prints: a figure, our median and its spread, the reference's median,
// their ratio, the goal, and whether the figure meets it.

#include <optional>
#include <string>
#include <vector>

namespace tavno::bench {

enum class Unit { milliseconds, seconds, mebibytes };

double median(std::vector<double> samples);

// What a figure must come to: at most `limit` of the ratio to the reference, or of our median
// itself when the figure has no reference (in the figure's unit).
struct Goal {
    double limit;
};

class ResultsTable {
  public:
    void section(std::string title);
    // Without reference samples the figure stands alone; without a goal it only informs.
    void add(std::string figure, Unit unit, const std::vector<double>& ours,
             const std::vector<double>& reference = {}, std::optional<Goal> goal = {});
    // A figure worked out from others (a share of waits, say): the text as shown and its goal.
    void add_derived(std::string figure, std::string shown, std::string goal_text, bool met);
    void print() const;

  private:
    struct Row {
        std::string figure;
        std::string ours;
        std::string spread;
        std::string reference;
        std::string ratio;
        std::string goal;
        std::string verdict;
    };
    std::vector<Row> rows_;
};

}  // namespace tavno::bench
