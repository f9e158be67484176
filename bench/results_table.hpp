#pragma once
// The one table ./benchmark prints: a figure, our median, the reference's median and their ratio.

#include <string>
#include <vector>

namespace tavno::bench {

enum class Unit { milliseconds, seconds, mebibytes };

double median(std::vector<double> samples);

class ResultsTable {
  public:
    void section(std::string title);
    // Without reference samples the figure stands alone.
    void add(std::string figure, Unit unit, const std::vector<double>& ours,
             const std::vector<double>& reference = {});
    void print() const;

  private:
    struct Row {
        std::string figure;
        std::string ours;
        std::string reference;
        std::string ratio;
    };
    std::vector<Row> rows_;
};

}  // namespace tavno::bench
