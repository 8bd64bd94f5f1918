/*
 * Builds expected chart lines for overlays and checks that a plug-in's live replay agrees with its
 * full recalculation. The Stepped functions compute one value per TF bar, oldest first, then
 * spread it over the chart's bars, newest first, through the map from chart bar to TF bar. Same
 * compares such lines by their bits, so the order of the arithmetic here matters. The replay check
 * uses none of these lines: it runs one plug-in in three hosts and takes the full recalculation as
 * the standard.
 */
#include "SteppedLineReference.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"

namespace trendref {

namespace {

const standin::TPeriodSeries& SeriesOf(const standin::THost& host, int tf) { return *host.Market().Series(tf); }

// Per TF bar (oldest first): the TF bar its first chart bar follows, -1 when
// it holds the oldest chart bar or no chart bar at all.
std::vector<int32_t> PreviousTFBars(const standin::THost& host, int tf) {
    const std::vector<int32_t> tfOf = mtfref::TFBarOfChartBars(host, tf);
    std::vector<int32_t> previous(static_cast<size_t>(SeriesOf(host, tf).Count()), -1);
    for (size_t i = 0; i < tfOf.size(); ++i) {
        if (tfOf[i] < 0) continue;
        // Chart bars run newest first, so i + 1 is the older neighbour. For tfOf {2, 2, 0, 0},
        // index 1 opens TF bar 2 and gives previous[2] = 0; index 3 is the oldest, so previous[0]
        // stays -1, as does previous[1], which no chart bar maps to.
        const bool first = i + 1 == tfOf.size() || tfOf[i + 1] != tfOf[i];
        if (first && i + 1 < tfOf.size()) previous[static_cast<size_t>(tfOf[i])] = tfOf[i + 1];
    }
    return previous;
}

std::vector<double> Stepped(const standin::THost& host, int tf, const std::vector<double>& tfValues) {
    return mtfref::Stepped(tfValues, mtfref::TFBarOfChartBars(host, tf));
}

}  // namespace

std::vector<double> SteppedEMA(const standin::THost& host, int tf, int64_t period) {
    const std::vector<double> c = mtfref::Closes(SeriesOf(host, tf));
    const std::vector<int32_t> previous = PreviousTFBars(host, tf);
    const double alpha = 2.0 / (static_cast<double>(period) + 1.0);
    std::vector<double> ema(c.size(), kBlank);
    // Going up from the oldest TF bar has ema[u] ready before a later bar continues from it.
    for (size_t t = 0; t < c.size(); ++t) {
        const int32_t u = previous[t];
        // A TF bar without chart bars restarts at its own close, but no other bar continues from
        // it. With period 3, closes 10, 99, 14 and previous {-1, -1, 0}, the last value is 10 +
        // (14 - 10) * 0.5 = 12.
        ema[t] = u < 0 ? c[t] : ema[static_cast<size_t>(u)] + (c[t] - ema[static_cast<size_t>(u)]) * alpha;
    }
    return Stepped(host, tf, ema);
}

std::vector<double> SteppedSMA(const standin::THost& host, int tf, int64_t period) {
    const std::vector<double> c = mtfref::Closes(SeriesOf(host, tf));
    std::vector<double> sma(c.size(), kBlank);
    for (size_t t = 0; t < c.size(); ++t) {
        // Compared in 64 bits, so a period far beyond the history leaves the bar blank before k
        // can reach past the oldest close.
        if (static_cast<int64_t>(t) + 1 < period) continue;
        double sum = 0;
        // Adding in another order could change the last bits of the sum, which a bitwise
        // comparison would report.
        for (int64_t k = 0; k < period; ++k) sum += c[t - static_cast<size_t>(k)];
        sma[t] = sum / static_cast<double>(period);
    }
    return Stepped(host, tf, sma);
}

std::vector<double> SteppedMidRange(const standin::THost& host, int tf, int64_t period) {
    const auto& bars = SeriesOf(host, tf).OldestFirst();
    std::vector<double> mid(bars.size(), kBlank);
    for (size_t t = 0; t < bars.size(); ++t) {
        if (static_cast<int64_t>(t) + 1 < period) continue;
        double hh = bars[t].High, ll = bars[t].Low;
        for (int64_t k = 1; k < period; ++k) {
            hh = std::max(hh, bars[t - static_cast<size_t>(k)].High);
            ll = std::min(ll, bars[t - static_cast<size_t>(k)].Low);
        }
        mid[t] = (hh + ll) / 2;
    }
    return Stepped(host, tf, mid);
}

std::vector<double> SteppedClose(const standin::THost& host, int tf) {
    return Stepped(host, tf, mtfref::Closes(SeriesOf(host, tf)));
}

// Expects b to be at least as long as a. Blanks are tested first because kBlank is an ordinary
// number and would otherwise be averaged into a huge price.
std::vector<double> HalfSum(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size(), kBlank);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != kBlank && b[i] != kBlank) out[i] = (a[i] + b[i]) / 2;
    return out;
}

::testing::AssertionResult Same(const std::vector<double>& actual, const std::vector<double>& expected,
                                const std::string& what) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << what << ": " << actual.size() << " values, expected "
                                             << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        // Unlike ==, comparing bytes tells 0.0 from -0.0 and accepts a NaN with the same bits.
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0) {
            std::ostringstream s;
            // Seventeen significant digits are enough to show two different doubles as different
            // text.
            s.precision(17);
            s << what << " differs at bar index " << i << ": " << actual[i] << ", expected " << expected[i];
            return ::testing::AssertionFailure() << s.str();
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<bool> ClosedLastChartBars(const standin::THost& host, int tf) {
    std::vector<bool> last = mtfref::LastChartBars(host, tf);
    const std::vector<int32_t> tfOf = mtfref::TFBarOfChartBars(host, tf);
    // Chart bar 0 is the newest, so its TF bar is the one still forming and its mark is cleared.
    for (size_t i = 0; i < last.size(); ++i)
        if (tfOf[i] == tfOf[0]) last[i] = false;
    return last;
}

void ExpectReplayOnAHigherTimeframe(const std::string& plugin, const TSettings& settings, int tf) {
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    auto full = vqxtest::Load(plugin);
    auto live = vqxtest::Load(plugin);
    auto recent = vqxtest::Load(plugin);
    ASSERT_TRUE(full && live && recent);
    mtfref::RunWith(*full, bars, 15, 15, settings);
    mtfref::RunWith(*live, bars, 15, 15, settings);
    standin::LiveReplay(*live, {/*StartBaseBars=*/60, /*TicksPerBar=*/3});
    mtfref::RunWith(*recent, bars, 15, 15, settings);
    mtfref::ReplayRecalculatingRecent(*recent, 60, 3, 4);

    const auto expected = vqxtest::AllBuffers(*full), replayed = vqxtest::AllBuffers(*live);
    const auto last = ClosedLastChartBars(*full, tf);
    size_t checked = 0, differ = 0;
    for (size_t k = 0; k < expected.size(); ++k)
        for (size_t i = 0; i < last.size(); ++i) {
            // Values inside a TF bar, and those of the forming one, may differ from the full run;
            // they are only counted.
            if (!last[i]) {
                differ += replayed[k][i] != expected[k][i];
                continue;
            }
            ++checked;
            ASSERT_EQ(replayed[k][i], expected[k][i]) << "buffer " << k << " bar " << i;
        }
    // Guards against a mask with hardly any bars set, which would let the loop above pass without
    // testing much.
    EXPECT_GT(checked, 100u);
    // Not vacuous: inside a TF bar the replay saw other closes.
    EXPECT_GT(differ, 0u);

    // Recalculating the newest bars: every chart bar of a closed TF bar has
    // been recalculated once the TF bar closed.
    const auto tfOf = mtfref::TFBarOfChartBars(*full, tf);
    const auto again = vqxtest::AllBuffers(*recent);
    for (size_t k = 0; k < expected.size(); ++k)
        for (size_t i = 0; i < tfOf.size(); ++i) {
            // Only the forming TF bar is exempt here, so this host is held to more bars than the
            // live one.
            if (tfOf[i] == tfOf[0]) continue;
            ASSERT_EQ(again[k][i], expected[k][i]) << "buffer " << k << " bar " << i;
        }

    // Comes after the comparisons above, since it recalculates the hosts whose replayed values
    // they examine; afterwards the forming TF bar must match too.
    standin::FullRecalculation(*live);
    standin::FullRecalculation(*recent);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    EXPECT_TRUE(vqxtest::SameBuffers(*recent, *full));
    EXPECT_NO_VIOLATIONS(*live);
    EXPECT_NO_VIOLATIONS(*recent);
}

}  // namespace trendref
