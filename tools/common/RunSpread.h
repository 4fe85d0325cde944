#pragma once

#include <algorithm>
#include <vector>

// The figures the benchmarks print: one figure taken over several runs, as the median of the runs
// with their range. Header only, as tools/common/ToolArgs.h.

struct RunSpread {
    double median = 0.0, low = 0.0, high = 0.0;
};

// The median (the middle value; of an even count the upper middle one) and the range of
// field(run) over runs, which must not be empty.
template <class Run, class Field> RunSpread spreadOver(const std::vector<Run>& runs, Field field) {
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Run& run : runs)
        values.push_back(double(field(run)));
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}
