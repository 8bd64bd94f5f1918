/*
 * Moves a host's market forward in controlled steps and reads back what the plug-in drew. The
 * market keeps its bars oldest first together with a count of those visible, while Calculate and
 * the line readers count back from bar 0, the newest. Each step therefore changes the market
 * first, then syncs the chart, then calculates.
 */
#include "LevelLinesSupport.h"

#include <cmath>
#include <cstdio>

#include "Drivers.h"

namespace vqxtest {

void ShowFirstBars(standin::THost& host, int32_t n) {
    host.Market().ShowFirst(n);
    standin::FullRecalculation(host);
}

void ShowNextBar(standin::THost& host) {
    auto& market = host.Market();
    // The visible count is also the index of the first hidden bar, so at least one bar must still
    // be hidden.
    const standin::TBar bar = market.BaseBars()[static_cast<size_t>(market.VisibleBaseCount())];
    market.AppendBase(bar);
    host.SyncChart();
    host.Calculate(1);
    host.Calculate(0);
}

void ShowLastBarsAtOnce(standin::THost& host, int32_t arriving) {
    auto& market = host.Market();
    const auto total = static_cast<int32_t>(market.BaseBars().size());
    ShowFirstBars(host, total - arriving);
    // The count is read again on every turn, so each append takes the bar after the one just
    // shown.
    for (int32_t k = 0; k < arriving; ++k)
        market.AppendBase(market.BaseBars()[static_cast<size_t>(market.VisibleBaseCount())]);
    host.SyncChart();
    // Three arriving bars are calculated as 2, 1, 0.
    for (int32_t index = arriving - 1; index >= 0; --index) host.Calculate(index);
}

std::vector<double> LineValuesAt(const standin::THost& host, int first, int count, int32_t bar) {
    std::vector<double> values;
    for (int line = first; line < first + count; ++line) values.push_back(host.LineValue(line, bar));
    return values;
}

std::vector<double> DrawnValuesAt(const standin::THost& host, int first, int count, int32_t bar) {
    std::vector<double> values;
    for (double v : LineValuesAt(host, first, count, bar))
        if (v != host.Blank()) values.push_back(v);
    return values;
}

::testing::AssertionResult LevelsSpanTheLookbackOnly(const standin::THost& host, int first, int count,
                                                     int32_t lookback) {
    for (int line = first; line < first + count; ++line) {
        const double level = host.LineValue(line, 0);
        for (int32_t bar = 1; bar < host.ChartBarCount(); ++bar) {
            const double want = bar <= lookback ? level : host.Blank();
            // Compared exactly: one level written to several bars must be the same double. A line
            // blank at bar 0 has to be blank on every bar.
            if (host.LineValue(line, bar) != want)
                return ::testing::AssertionFailure()
                       << "line " << line << " holds " << host.LineValue(line, bar) << " at bar " << bar << ", not " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<int64_t> InUnits(const std::vector<double>& values, double unit) {
    std::vector<int64_t> units;
    // Division can land a hair below a whole number, and a plain cast would then lose one unit.
    for (double v : values) units.push_back(static_cast<int64_t>(std::llround(v / unit)));
    return units;
}

std::string BoundsText(const std::pair<double, double>& bounds) {
    char text[64];
    // Seventeen significant digits identify any double, and %g drops trailing zeros, so 1.0 prints
    // as 1.
    std::snprintf(text, sizeof text, "%.17g %.17g", bounds.first, bounds.second);
    return text;
}

}  // namespace vqxtest
