/*
 * Lists awkward raw values for a setting according to its kind, and supplies one chart to try them
 * on.
 */
#include "StoredValues.h"

#include <algorithm>

#include "SampleData.h"

#include <limits>

namespace vqxtest {

std::vector<double> StoredValues(const standin::TSettingRecord& s) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const bool isDouble = s.Kind == 2 || s.Kind == 13;
    if (s.Kind == 4) return {2, 255};
    if (s.Kind == 11) return {4294967295.0, 16777216.0};
    std::vector<double> values = {0, -1, 2147483647.0, -2147483648.0};
    // Outside the Double kinds, neighbours beyond 32 bits are dropped: bounds 1 and 2147483647 add
    // 0, 2 and 2147483646, but not 2147483648.
    if (s.Bounds)
        for (double bound : {s.Bounds->first, s.Bounds->second})
            for (double v : {bound - 1, bound + 1})
                if (isDouble || (v >= -2147483648.0 && v <= 2147483647.0)) values.push_back(v);
    if (isDouble) values.insert(values.end(), {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e308, -1e308, 1e-300});
    // Choices count from 0, so their number is the first index past the end.
    if (s.Kind == 5) values.push_back(static_cast<double>(s.Choices.size()));
    return values;
}

const std::vector<standin::TBar>& StoredValuesChart() {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const std::vector<standin::TBar> bars = [] {
        standin::TSampleOptions options;
        options.Weeks = 1;
        options.PeriodMinutes = 5;
        auto sample = standin::GenerateSample(options);
        sample.resize(std::min<size_t>(sample.size(), 600));
        return sample;
    }();
    return bars;
}

}  // namespace vqxtest
