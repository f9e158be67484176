/*
 * Turns samples into rows of finished text and prints them in the order they were added. The
 * median stands for the samples in the figure, the ratio and the verdict. Cells are formatted when
 * a row is added, so printing only pads and writes them. A section heading is a row whose measured
 * cell is empty, which is how printing tells it from a figure.
 */
#include "results_table.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tavno::bench {

namespace {

// Milliseconds below 10 keep two decimals: 3.456 gives "3.46 ms", 34.56 gives "35 ms".
std::string shown(double value, Unit unit) {
    char text[32];
    switch (unit) {
        case Unit::milliseconds:
            std::snprintf(text, sizeof text, value < 10 ? "%.2f ms" : "%.0f ms", value);
            break;
        case Unit::seconds:
            std::snprintf(text, sizeof text, "%.2f s", value);
            break;
        case Unit::mebibytes:
            std::snprintf(text, sizeof text, "%.1f MiB", value);
            break;
    }
    return text;
}

// Half the range of the samples, against their median: how far apart the runs were.
std::string spread_of(const std::vector<double>& samples) {
    // Iterators here: they are dereferenced only after median() has thrown on an empty list.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    const double middle = median(samples);
    if (middle == 0) return "-";
    char text[16];
    // For 90, 100 and 120 this is 30 / 2 / 100, shown as ±15%.
    std::snprintf(text, sizeof text, "±%.0f%%", (*high - *low) / 2 / middle * 100);
    return text;
}

}  // namespace

// Sorts its own copy, so the caller's order stays. An even count averages the two middle samples:
// 1, 2, 4, 9 gives 3.
double median(std::vector<double> samples) {
    if (samples.empty()) throw std::invalid_argument("no samples");
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

void ResultsTable::section(std::string title) {
    Row heading;
    heading.figure = std::move(title);
    rows_.push_back(std::move(heading));
}

void ResultsTable::add(std::string figure, Unit unit, const std::vector<double>& ours,
                       const std::vector<double>& reference, std::optional<Goal> goal) {
    Row row{
        "  " + std::move(figure), shown(median(ours), unit), spread_of(ours), "-", "-", "-", ""};
    // What the goal limits: the median in its own unit, or the ratio once there is a reference.
    double measured = median(ours);
    if (!reference.empty()) {
        row.reference = shown(median(reference), unit) + " " + spread_of(reference);
        measured = median(ours) / median(reference);
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", measured);
        row.ratio = ratio;
    }
    if (goal) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%.2f", goal->limit);
        row.goal = reference.empty() ? "≤ " + shown(goal->limit, unit) : std::string("≤ ") + limit;
        // Compared unrounded, so a ratio of 1.052 prints as 1.05 yet falls short of a 1.05 limit.
        row.verdict = measured <= goal->limit ? "ok" : "short";
    }
    rows_.push_back(std::move(row));
}

// The caller decides the verdict. The shown text must not be empty, or the row prints as a
// heading.
void ResultsTable::add_derived(std::string figure, std::string shown_text, std::string goal_text,
                               bool met) {
    rows_.push_back({"  " + std::move(figure), std::move(shown_text), "", "-", "-",
                     std::move(goal_text), met ? "ok" : "short"});
}

void ResultsTable::print() const {
    // Columns are counted in characters, not bytes: "±" and "≤" take more than one byte.
    const auto pad = [](const std::string& text, int width) {
        int columns = 0;
        // UTF-8 continuation bytes (10xxxxxx) are not counted: "±15%" is 5 bytes but 4 columns.
        for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
        return text + std::string(std::max(0, width - columns), ' ');
    };
    std::printf("\n%s %s %s %s %s %s %s\n", pad("figure", 66).c_str(), pad("ours", 10).c_str(),
                pad("spread", 7).c_str(), pad("reference", 16).c_str(), pad("ratio", 6).c_str(),
                pad("goal", 10).c_str(), "");
    std::printf("%s\n", std::string(124, '-').c_str());
    for (const Row& row : rows_) {
        if (row.ours.empty()) {
            std::printf("%s\n", row.figure.c_str());
            continue;
        }
        std::printf("%s %s %s %s %s %s %s\n", pad(row.figure, 66).c_str(),
                    pad(row.ours, 10).c_str(), pad(row.spread, 7).c_str(),
                    pad(row.reference, 16).c_str(), pad(row.ratio, 6).c_str(),
                    pad(row.goal, 10).c_str(), row.verdict.c_str());
    }
}

}  // namespace tavno::bench
