/*
 * Works out, separately from the plugins under test, which previous-period levels their lines
 * should show, and supplies bars to try them on. ReferenceKey labels a bar time with its period;
 * PreviousRuns cuts an oldest-first chart into runs of equal labels and gives each bar the high,
 * low and close of the run before its own. The feed builders make the charts, NearOrBlank compares
 * whole lines, and ReplayAndFull and SlideOneBar take hosts through incremental calculation.
 */
#include "PeriodReference.h"

#include <algorithm>
#include <cmath>

#include "BarTable.h"
#include "DateTime.h"
#include "Drivers.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace pertest {

namespace {

struct TCivilDay {
    int64_t Day;  // days since the date origin
    int Weekday;  // 1 = Sunday .. 7 = Saturday
    int Year, Month;
};

// The weekday is taken from the whole day number, not from the time itself, so the date and the
// weekday cannot disagree for a time just beside midnight.
TCivilDay CivilDayOf(double time) {
    const standin::TCivilTime t = standin::DecodeDateTime(time);
    const int64_t day = standin::DaysFromCivil(t.Year, t.Month, t.Day);
    return {day, standin::DayOfWeek(static_cast<double>(day)), t.Year, t.Month};
}

}  // namespace

int64_t ReferenceKey(const TKeyRule& rule, double barTime) {
    // The shift comes before the date is taken: with ShiftHours 2, Thursday 23:00 counts as Friday
    // 01:00.
    const double s = barTime + rule.ShiftHours / 24.0;
    const TCivilDay c = CivilDayOf(s);
    switch (rule.Rule) {
        case TRule::MinuteBlock:
            // This rule needs Minutes set, as the default of 0 would divide by zero.
            return standin::MinutesOf(s) / rule.Minutes;
        case TRule::Day:
            // Sunday takes Monday's number and Saturday takes Friday's, so Friday and Saturday
            // form one run and Sunday and Monday the next.
            if (rule.Merge && c.Weekday == 1) return c.Day + 1;
            if (rule.Merge && c.Weekday == 7) return c.Day - 1;
            return c.Day;
        case TRule::SaturdayWeek:
            // The day number of the Saturday that starts the week.
            return c.Day - (c.Weekday % 7);
        case TRule::StartDayWeek: {
            int64_t day = c.Day;
            int weekday = c.Weekday;
            // With StartDay 2 this makes Sunday open the new week instead of closing the old one.
            // With StartDay 1 it changes nothing, because Monday less one day is the same Sunday.
            if (rule.Merge && weekday == 1) {
                ++day;
                weekday = 2;
            }
            // The day number of the start day on or before it.
            return day - ((weekday - rule.StartDay + 7) % 7);
        }
        case TRule::Month:
            // Consecutive months get consecutive numbers across a year end: December 2023 gives
            // 24288 and January 2024 gives 24289.
            return static_cast<int64_t>(c.Year) * 12 + c.Month;
    }
    return 0;
}

std::vector<TPrevious> PreviousRuns(const std::vector<TBar>& chart, const TKeyRule& rule) {
    const size_t n = chart.size();
    std::vector<int64_t> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = ReferenceKey(rule, chart[i].Time);
    std::vector<TPrevious> result(n);
    size_t runStart = 0;
    TPrevious previous;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && keys[i] != keys[i - 1]) {
            // The run that just ended becomes the previous period.
            previous = {true, chart[runStart].High, chart[runStart].Low, chart[i - 1].Close, 0};
            // High and low start from the run's oldest bar and widen over the rest; the close is
            // that of its newest bar, i - 1.
            for (size_t j = runStart; j < i; ++j) {
                previous.High = std::max(previous.High, chart[j].High);
                previous.Low = std::min(previous.Low, chart[j].Low);
            }
            runStart = i;
        }
        result[i] = previous;
        // Set after the copy, which would overwrite it. Bars of the oldest run get it too,
        // although their Found stays false.
        result[i].CurOpen = chart[runStart].Open;
    }
    return result;
}

std::vector<TBar> ChartBars(const standin::THost& host) { return host.ChartSeries()->OldestFirst(); }

::testing::AssertionResult NearOrBlank(const std::vector<double>& got, const std::vector<double>& want,
                                       double tol) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " values, " << want.size() << " expected";
    for (size_t i = 0; i < want.size(); ++i) {
        // A blank must match exactly, and a blank where a level is wanted fails. NaN fails as
        // well, since its comparison with tol is false.
        const bool ok = want[i] == kBlank ? got[i] == kBlank : got[i] != kBlank && std::fabs(got[i] - want[i]) <= tol;
        if (!ok) return ::testing::AssertionFailure() << "at " << i << ": " << got[i] << ", expected " << want[i];
    }
    return ::testing::AssertionSuccess();
}

size_t Drawn(const std::vector<double>& line) {
    size_t count = 0;
    for (double v : line) count += v != kBlank;
    return count;
}

std::vector<double> LineByPosition(const standin::THost& host, int line) {
    std::vector<double> values;
    for (int32_t i = host.ChartBarCount() - 1; i >= 0; --i) values.push_back(host.LineValue(line, i));
    return values;
}

std::vector<TBar> DaylightSavingFeed(int periodMinutes) {
    standin::TSampleOptions options;
    options.Zone = standin::TDataTimeZone::UTC;
    options.PeriodMinutes = periodMinutes;
    options.Weeks = 3;
    options.Holiday = true;
    options.OutageMinutes = 300;
    return standin::GenerateSample(options);
}

std::vector<TBar> MonthEndFeed(int periodMinutes) {
    standin::TSampleOptions options;
    options.Zone = standin::TDataTimeZone::UTC;
    options.PeriodMinutes = periodMinutes;
    options.Weeks = 2;
    options.StartUTC = standin::EncodeDateTime(2024, 3, 24, 21, 0);
    return standin::GenerateSample(options);
}

std::vector<TBar> EvenBars(const char* first, int periodMinutes, int count, double base) {
    std::vector<TBar> bars;
    const int64_t start = standin::MinutesOf(vqxtest::At(first));
    double close = base;
    for (int i = 0; i < count; ++i) {
        const double open = close;
        // Each bar opens at the previous close, and the second term steps through 0, 2, 4, 1, 3
        // times 0.0004, so neighbouring bars differ.
        close = base + 0.001 * std::sin(0.37 * i) + 0.0004 * ((i * 7) % 5);
        bars.push_back({standin::FromMinutes(start + static_cast<int64_t>(i) * periodMinutes), open,
                        std::max(open, close) + 0.0003, std::min(open, close) - 0.0002, close, 10});
    }
    return bars;
}

TReplayRun ReplayAndFull(const char* plugin, const std::vector<TBar>& bars, int basePeriod, int chartPeriod,
                         int32_t start, const std::vector<std::pair<std::string, std::string>>& settings,
                         bool newestFirst) {
    TReplayRun run{vqxtest::Load(plugin), vqxtest::Load(plugin)};
    // When either plugin fails to load, the run goes back with a null pointer, so callers must
    // check both before use.
    if (!run.Live || !run.Full) return run;
    std::string error;
    for (const auto& [name, value] : settings) EXPECT_TRUE(run.Live->WriteSetting(name, value, &error)) << error;
    if (!settings.empty()) run.Live->OnParamsChange();
    run.Live->SetMarket(standin::TMarket(bars, basePeriod), chartPeriod);
    standin::LiveReplay(*run.Live, {start, 4, newestFirst});
    stftest::RunWith(*run.Full, bars, basePeriod, settings, chartPeriod);
    return run;
}

void SlideOneBar(standin::THost& host, const std::vector<TBar>& bars, size_t from, size_t count, int period) {
    // Copies count bars from f on. The second window reaches one bar further, so bars must hold at
    // least from + count + 1 entries.
    const auto window = [&](size_t f) {
        return std::vector<TBar>(bars.begin() + static_cast<std::ptrdiff_t>(f),
                                 bars.begin() + static_cast<std::ptrdiff_t>(f + count));
    };
    vqxtest::RunFull(host, window(from), period);
    host.SetMarket(standin::TMarket(window(from + 1), period), period);
    // Bar 1 is the bar that was newest before the slide. The bar count is the same in both
    // windows, so it gives no sign that a bar arrived.
    host.Calculate(1);
    host.Calculate(0);
}

const std::vector<vqxtest::TRow> kWeekendRows = {
    {"2024-03-07 20:00", 100, 110, 95, 105, 5},  {"2024-03-07 23:00", 105, 108, 100, 104, 5},
    {"2024-03-08 00:00", 104, 112, 100, 110, 5}, {"2024-03-08 15:00", 110, 118, 102, 108, 5},
    {"2024-03-09 01:00", 108, 120, 107, 116, 5}, {"2024-03-10 22:00", 117, 119, 115, 118, 5},
    {"2024-03-11 00:00", 118, 121, 114, 119, 5}, {"2024-03-11 01:00", 119, 122, 118, 121, 5},
};

// Nothing is sorted or dropped, so a must hold the older bars for the result to stay oldest first.
std::vector<TBar> Joined(std::vector<TBar> a, const std::vector<TBar>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace pertest
