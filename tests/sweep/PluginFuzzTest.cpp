// Every plug-in on charts and settings drawn at random (from fixed seeds, so a
// failure repeats): odd lengths and periods, gaps, flat and zero-volume runs,
// prices from fractions of a cent to tens of thousands, and every setting
// anywhere within its bounds or choices. Whatever it computes, a plug-in must
// not breach the host contract or crash, in a full run or a live replay.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "DateTime.h"
#include "ExactText.h"
#include "PluginList.h"
#include "PluginRun.h"
#include "StoredValues.h"

namespace {

// A small generator of our own: the same draws with every standard library.
class TDraws {
public:
    explicit TDraws(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool Chance(double p) { return Unit() < p; }

private:
    uint64_t state_;
};

struct TDrawnChart {
    std::vector<standin::TBar> Bars;
    int Period;
};

TDrawnChart DrawChart(TDraws& d) {
    const int periods[] = {1, 5, 15, 60, 240, 1440};
    TDrawnChart chart;
    chart.Period = periods[d.Int(0, 5)];
    const int n = d.Chance(0.2) ? d.Int(1, 12) : d.Int(13, 700);
    const double scales[] = {0.01, 1.1, 150.0, 2300.0, 45000.0};
    double price = scales[d.Int(0, 4)] * (0.9 + 0.2 * d.Unit());
    const double step = price < 1 ? 1e-5 : price < 200 ? 1e-3 : 0.01;
    // A Sunday evening open, then bars at the period with gaps now and then.
    int64_t minutes = standin::MinutesOf(standin::EncodeDateTime(2024, 3, 3, 22, 0));
    minutes -= minutes % chart.Period;
    bool flat = false, silent = false;
    for (int i = 0; i < n; ++i) {
        if (d.Chance(0.03)) flat = !flat;
        if (d.Chance(0.03)) silent = !silent;
        const double open = price;
        double close = flat ? open : std::round((open * (1 + 0.004 * (d.Unit() - 0.5))) / step) * step;
        if (close <= 0) close = step;
        const double wick = flat ? 0 : std::round(open * 0.002 * d.Unit() / step) * step;
        standin::TBar bar;
        bar.Time = standin::FromMinutes(minutes);
        bar.Open = open;
        bar.Close = close;
        bar.High = std::max(open, close) + wick;
        bar.Low = std::max(step, std::min(open, close) - wick);
        bar.Volume = silent ? 0 : static_cast<double>(d.Int(1, 500));
        chart.Bars.push_back(bar);
        price = d.Chance(0.05) ? close * (1 + 0.01 * (d.Unit() - 0.5)) : close;
        price = std::max(step, std::round(price / step) * step);
        minutes += chart.Period;
        if (d.Chance(0.02)) minutes += chart.Period * d.Int(1, 3000);  // outage, weekend or holiday
    }
    return chart;
}

// A value for each setting: a bound, the default, or anywhere between.
std::vector<std::pair<std::string, std::string>> DrawSettings(TDraws& d, const standin::TRegistration& r) {
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto& s : r.Settings) {
        if (d.Chance(0.4)) continue;  // keep the default
        if ((s.Kind == 1 || s.Kind == 2) && s.Bounds) {
            const double lo = s.Bounds->first, hi = s.Bounds->second;
            double v;
            switch (d.Int(0, 3)) {
                case 0: v = lo; break;
                case 1: v = hi; break;
                case 2: v = lo + (std::min(hi, lo + 60) - lo) * d.Unit(); break;  // small values are the usual ones
                default: v = lo + (hi - lo) * d.Unit(); break;
            }
            if (s.Kind == 1) v = std::floor(v);
            settings.emplace_back(s.Name, s.Kind == 1 ? std::to_string(static_cast<int64_t>(v)) : vqxtest::ExactText(v));
        } else if (s.Kind == 4) {
            settings.emplace_back(s.Name, d.Chance(0.5) ? "true" : "false");
        } else if (s.Kind == 5 && !s.Choices.empty()) {
            settings.emplace_back(s.Name, std::to_string(d.Int(0, static_cast<int>(s.Choices.size()) - 1)));
        }
    }
    return settings;
}

class Fuzz : public ::testing::TestWithParam<std::string> {};

TEST_P(Fuzz, DrawnChartsAndSettingsNeverBreachTheContract) {
    constexpr int kRounds = 48;
    for (int round = 0; round < kRounds; ++round) {
        TDraws d(static_cast<uint64_t>(round) * 7919 + GetParam().size());
        const TDrawnChart chart = DrawChart(d);
        auto host = vqxtest::Load(GetParam());
        ASSERT_TRUE(host);
        const auto settings = DrawSettings(d, host->Registration());
        std::ostringstream trace;
        trace << "round " << round << ": " << chart.Bars.size() << " bars of M" << chart.Period;
        for (const auto& [name, value] : settings) trace << ", " << name << "=" << value;
        SCOPED_TRACE(trace.str());
        std::string error;
        for (const auto& [name, value] : settings) ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
        host->OnParamsChange();
        // Now and then a chart of a longer period than the data's.
        const int longer = chart.Period == 1 ? 5 : chart.Period == 5 ? 15 : chart.Period == 15 ? 60 : chart.Period == 60 ? 240 : 1440;
        const int chartPeriod = d.Chance(0.3) && chart.Period < 1440 ? longer : chart.Period;
        host->SetMarket(standin::TMarket(chart.Bars, chart.Period), chartPeriod);
        const auto n = static_cast<int32_t>(chart.Bars.size());
        standin::LiveReplay(*host, {std::max<int32_t>(1, n - d.Int(1, 40)), d.Int(1, 4)});
        EXPECT_NO_VIOLATIONS(*host);
        // And a settings change on the grown chart.
        host->OnParamsChange();
        standin::FullRecalculation(*host);
        EXPECT_NO_VIOLATIONS(*host);
        if (::testing::Test::HasFailure()) return;
    }
}

// The same charts with settings as a stored file may hold them: each setting
// keeps its default, takes a drawn value within its bounds, or a raw stored
// one beyond them, so that several odd values meet in one run.
TEST_P(Fuzz, DrawnChartsAndRawStoredSettingsNeverBreachTheContract) {
    constexpr int kRounds = 12;
    constexpr double kSecondsPerRound = 10.0;
    for (int round = 0; round < kRounds; ++round) {
        TDraws d(static_cast<uint64_t>(round) * 104729 + GetParam().size());
        const TDrawnChart chart = DrawChart(d);
        auto host = vqxtest::Load(GetParam());
        ASSERT_TRUE(host);
        const auto drawn = DrawSettings(d, host->Registration());
        std::ostringstream trace;
        trace << "round " << round << ": " << chart.Bars.size() << " bars of M" << chart.Period;
        std::string error;
        for (const auto& [name, value] : drawn) {
            ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
            trace << ", " << name << "=" << value;
        }
        for (const auto& s : host->Registration().Settings) {
            if (!d.Chance(0.3)) continue;
            const auto values = vqxtest::StoredValues(s);
            const double value = values[static_cast<size_t>(d.Int(0, static_cast<int>(values.size()) - 1))];
            ASSERT_TRUE(host->StoreSetting(s.Name, value, &error)) << error;
            trace << ", " << s.Name << " stored as " << vqxtest::ExactText(value);
        }
        SCOPED_TRACE(trace.str());
        const auto start = std::chrono::steady_clock::now();
        host->OnParamsChange();
        host->SetMarket(standin::TMarket(chart.Bars, chart.Period), chart.Period);
        const auto n = static_cast<int32_t>(chart.Bars.size());
        standin::LiveReplay(*host, {std::max<int32_t>(1, n - d.Int(1, 40)), d.Int(1, 4)});
        host->OnParamsChange();
        standin::FullRecalculation(*host);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kSecondsPerRound);
        EXPECT_NO_VIOLATIONS(*host);
        if (::testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, Fuzz, ::testing::ValuesIn(vqxtest::AllPlugins()), vqxtest::PluginTestName);

}  // namespace
