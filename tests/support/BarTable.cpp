/*
 * Turns short descriptions into bar vectors: At reads a time, Bars converts written-out rows, and
 * BarsFromCloses derives whole bars from closes alone. StandardCharts uses them, with generated
 * samples, to build the named charts, each stored with the base period its bars are spaced at.
 */
#include "BarTable.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "DateTime.h"
#include "SampleData.h"

namespace vqxtest {

double At(const char* time) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(time, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // The date is required, while a missing hour, minute or second keeps its 0: "2024-03-08 21:45"
    // fills five fields and is accepted.
    if (n < 3) throw std::invalid_argument(std::string("bad time ") + time);
    return standin::EncodeDateTime(y, mo, d, h, mi, s);
}

std::vector<standin::TBar> Bars(const std::vector<TRow>& rows) {
    std::vector<standin::TBar> bars;
    for (const auto& r : rows) bars.push_back({At(r.Time), r.Open, r.High, r.Low, r.Close, r.Volume});
    return bars;
}

std::vector<standin::TBar> BarsFromCloses(const char* start, int periodMinutes, const std::vector<double>& closes,
                                          double volume) {
    std::vector<standin::TBar> bars;
    const int64_t first = standin::MinutesOf(At(start));
    // The first bar has no previous close, so it opens at its own. Closes of 1.10 and 1.12 make
    // the second bar open at 1.10 with high 1.1202 and low 1.0998.
    double previous = closes.empty() ? 0 : closes.front();
    for (size_t i = 0; i < closes.size(); ++i) {
        const double close = closes[i];
        const double open = previous;
        const double high = std::max(open, close) + 0.0002;
        const double low = std::min(open, close) - 0.0002;
        // Each time is worked from the start in whole minutes, so no rounding error builds up
        // along the chart.
        bars.push_back({standin::FromMinutes(first + static_cast<int64_t>(i) * periodMinutes), open, high, low, close,
                        volume});
        previous = close;
    }
    return bars;
}

std::vector<TStandardChart> StandardCharts() {
    std::vector<TStandardChart> charts;
    charts.push_back({"one bar", Bars({{"2024-03-04 10:00", 1.1, 1.1005, 1.0995, 1.1002, 10}}), 1});
    charts.push_back({"two bars", Bars({{"2024-03-04 10:00", 1.1, 1.1005, 1.0995, 1.1002, 10},
                                        {"2024-03-04 10:01", 1.1002, 1.1004, 1.0990, 1.0991, 12}}),
                      1});
    std::vector<double> closes;
    // The factors run 0, 2, 4, 1, 3, 0, so the closes go both up and down within six bars.
    for (int i = 0; i < 6; ++i) closes.push_back(1.1 + 0.0003 * ((i * 7) % 5));
    charts.push_back({"shorter than every period", BarsFromCloses("2024-03-04 10:00", 1, closes), 1});
    std::vector<standin::TBar> flat;
    for (int i = 0; i < 300; ++i)
        flat.push_back({standin::FromMinutes(standin::MinutesOf(At("2024-03-04 00:00")) + i * 5), 1.2, 1.2, 1.2, 1.2, 50});
    charts.push_back({"flat market", flat, 5});
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    auto zero = standin::GenerateSample(sample);
    // Taking the smaller size only ever cuts; a plain resize to 1500 would pad a shorter sample
    // with empty bars.
    zero.resize(std::min<size_t>(zero.size(), 1500));
    for (auto& bar : zero) bar.Volume = 0;
    charts.push_back({"zero volume", zero, 1});
    // Friday 22:00 to Sunday 10:00 is exactly 1.5 days.
    std::vector<standin::TBar> gap;
    std::vector<double> fridayCloses, sundayCloses;
    for (int i = 0; i < 40; ++i) fridayCloses.push_back(1.1 + 0.0001 * (i % 9));
    for (int i = 0; i < 40; ++i) sundayCloses.push_back(1.101 + 0.0001 * (i % 7));
    gap = BarsFromCloses("2024-03-08 19:00", 5, fridayCloses);
    // Bar 36 opens 36 * 5 = 180 minutes after 19:00, so 37 bars are kept.
    gap.resize(37);  // last bar opens 22:00
    // Built separately, so Sunday's first bar opens at its own close of 1.101 and not at Friday's
    // last close of 1.1: the price jumps along with the time.
    auto after = BarsFromCloses("2024-03-10 10:00", 5, sundayCloses);
    gap.insert(gap.end(), after.begin(), after.end());
    charts.push_back({"weekend gap of 1.5 days", gap, 5});
    // Short enough to be replayed from its first bar, over a weekend.
    standin::TSampleOptions hourly;
    hourly.Weeks = 2;
    hourly.PeriodMinutes = 60;
    charts.push_back({"two weeks of hourly bars", standin::GenerateSample(hourly), 60});
    standin::TSampleOptions two;
    two.Weeks = 2;
    auto sampleBars = standin::GenerateSample(two);
    charts.push_back({"built-in sample", sampleBars, 1});
    return charts;
}

}  // namespace vqxtest
