#include "results_table.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tavno::bench {

namespace {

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

}  // namespace

double median(std::vector<double> samples) {
    if (samples.empty()) throw std::invalid_argument("no samples");
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

void ResultsTable::section(std::string title) { rows_.push_back({std::move(title), "", "", ""}); }

void ResultsTable::add(std::string figure, Unit unit, const std::vector<double>& ours,
                       const std::vector<double>& reference) {
    Row row{"  " + std::move(figure), shown(median(ours), unit), "-", "-"};
    if (!reference.empty()) {
        row.reference = shown(median(reference), unit);
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", median(ours) / median(reference));
        row.ratio = ratio;
    }
    rows_.push_back(std::move(row));
}

void ResultsTable::print() const {
    std::printf("\n%-64s %12s %12s %7s\n", "figure", "ours", "reference", "ratio");
    std::printf("%s\n", std::string(98, '-').c_str());
    for (const Row& row : rows_) {
        if (row.ours.empty())
            std::printf("%s\n", row.figure.c_str());
        else
            std::printf("%-64s %12s %12s %7s\n", row.figure.c_str(), row.ours.c_str(),
                        row.reference.c_str(), row.ratio.c_str());
    }
}

}  // namespace tavno::bench
