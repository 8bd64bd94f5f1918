/*
 * Computes the expected oscillator values in a direct way, for comparison with what a plug-in
 * writes. The formulas work on one value per TF bar, oldest first, and mark what cannot be
 * computed with kBlank. TFBarOfChartBars links the two orders: it gives each chart bar, newest
 * first, the oldest-first index of its TF bar, and Stepped uses that map to spread TF values over
 * the chart. The QQE and divergence references produce chart-ordered buffers themselves, since
 * their marks depend on which chart bar of a TF bar is meant. Near then compares two such lists.
 */
#include "OscillatorReference.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace mtfref {

std::vector<int32_t> TFBarOfChartBars(const standin::THost& host, int tf) {
    const standin::TPeriodSeries* chart = host.ChartSeries();
    const standin::TPeriodSeries* series = host.Market().Series(tf);
    std::vector<int32_t> result;
    for (int32_t i = 0; i < chart->Count(); ++i) {
        const int32_t s = series->BarAt(chart->At(i).Time);
        // BarAt counts from the newest bar, so the index is turned round: in a series of 100 bars,
        // 0 becomes 99. A chart bar without a TF bar gets -1, which callers must test before using
        // it as an index.
        result.push_back(s < 0 ? -1 : series->Count() - 1 - s);
    }
    return result;
}

std::vector<double> Closes(const standin::TPeriodSeries& series) {
    std::vector<double> closes;
    for (const auto& bar : series.OldestFirst()) closes.push_back(bar.Close);
    return closes;
}

namespace {
double RSIOf(double gain, double loss) {
    // The case without any movement has to come first, or the next test would report 100 for it.
    // Otherwise a gain of 3 against a loss of 1 gives 100 - 100 / 4 = 75.
    if (loss == 0 && gain == 0) return 50;
    if (loss == 0) return 100;
    if (gain == 0) return 0;
    return 100 - 100 / (gain / loss + 1);
}
}  // namespace

TWilderRSI WilderRSI(const std::vector<double>& c, int period) {
    const size_t m = c.size();
    TWilderRSI r{std::vector<double>(m, kBlank), std::vector<double>(m, kBlank), std::vector<double>(m, kBlank)};
    if (period < 1) return r;
    // The first value needs `period` changes and so period + 1 closes, which puts it at index
    // `period`. A period longer than the data leaves everything blank.
    for (size_t t = static_cast<size_t>(period); t < m; ++t) {
        double gain, loss;
        if (t == static_cast<size_t>(period)) {
            double gains = 0, losses = 0;
            for (int k = 0; k < period; ++k) {
                const double d = c[t - k] - c[t - k - 1];
                if (d > 0)
                    gains += d;
                else
                    losses -= d;
            }
            gain = gains / period;
            loss = losses / period;
        } else {
            const double d = c[t] - c[t - 1];
            // The old average keeps the weight period - 1 and the new change gets 1. With period
            // 14, an average gain of 2 and a rise of 16 give (2 * 13 + 16) / 14 = 3.
            gain = (r.Gain[t - 1] * (period - 1) + (d > 0 ? d : 0)) / period;
            loss = (r.Loss[t - 1] * (period - 1) + (d > 0 ? 0 : -d)) / period;
        }
        r.Gain[t] = gain;
        r.Loss[t] = loss;
        r.RSI[t] = RSIOf(gain, loss);
    }
    return r;
}

std::vector<double> Stepped(const std::vector<double>& tfValues, const std::vector<int32_t>& tfOfChart) {
    std::vector<double> out;
    for (int32_t t : tfOfChart) out.push_back(t < 0 ? kBlank : tfValues[static_cast<size_t>(t)]);
    return out;
}

TQQEResult QQEReference(const standin::THost& host, int tf, const TQQESettings& s) {
    const std::vector<int32_t> tfOf = TFBarOfChartBars(host, tf);
    const std::vector<double> c = Closes(*host.Market().Series(tf));
    const int32_t n = static_cast<int32_t>(tfOf.size());
    const size_t m = c.size();
    // The newest chart bar of each TF bar.
    std::vector<int32_t> lastChart(m, -1);
    // Going from the oldest chart bar to the newest lets the later write win, so the newest index
    // remains. A TF bar without chart bars keeps -1 and can produce no signal.
    for (int32_t i = n - 1; i >= 0; --i)
        if (tfOf[static_cast<size_t>(i)] >= 0) lastChart[static_cast<size_t>(tfOf[static_cast<size_t>(i)])] = i;

    struct TFlags {
        bool Long = false, Short = false;
        int32_t LastBuy = -1, LastSell = -1;
    };
    struct TBarResult {
        bool Valid = false;
        double QQE = kBlank, Signal = kBlank, Gain = kBlank, Loss = kBlank, Range = kBlank, Trend = kBlank;
        double Buy = kBlank, Sell = kBlank, ExitLong = kBlank, ExitShort = kBlank;
        // Before is the position state on entering the TF bar and After the state once its signals
        // are applied. Both are kept because the chart bars of one TF bar do not all show the same
        // one.
        TFlags Before, After;
    };
    std::vector<TBarResult> bars(m);
    TQQEResult result;

    TBarResult prev;  // what the chart bar before holds
    // With SF 5 the line moves a third of the way to each new RSI, and the range a fifth of the
    // way to each new move of the line.
    const double alpha = 2.0 / (static_cast<double>(s.SF) + 1.0);
    const double beta = 1.0 / static_cast<double>(s.SF);
    for (size_t t = 0; t < m; ++t) {
        TBarResult b;
        if (t < static_cast<size_t>(s.Period)) {
            bars[t] = b;
            prev = b;
            continue;
        }
        b.Valid = true;
        // A blank average in the bar before means there is nothing to continue, so the averages
        // are seeded from the last Period changes. This is the case at the first bar with enough
        // history.
        if (prev.Gain == kBlank || prev.Loss == kBlank) {
            double gains = 0, losses = 0;
            for (int k = 0; k < s.Period; ++k) {
                const double d = c[t - k] - c[t - k - 1];
                if (d > 0)
                    gains += d;
                else
                    losses += -d;
            }
            b.Gain = gains / s.Period;
            b.Loss = losses / s.Period;
        } else {
            const double d = c[t] - c[t - 1];
            b.Gain = ((s.Period - 1) * prev.Gain + (d > 0 ? d : 0)) / s.Period;
            b.Loss = ((s.Period - 1) * prev.Loss + (d > 0 ? 0 : -d)) / s.Period;
        }
        const double rsi = RSIOf(b.Gain, b.Loss);
        int trend = 0;
        // The first valid bar has no earlier line to smooth from. Line and signal both start at
        // the RSI with no range, so no cross can be seen on it.
        if (prev.QQE == kBlank) {
            b.QQE = rsi;
            b.Range = 0;
            b.Signal = rsi;
        } else {
            const double qqe = alpha * rsi + (1 - alpha) * prev.QQE;
            const double prevRange = prev.Range == kBlank ? 0 : prev.Range;
            const double range = beta * std::fabs(qqe - prev.QQE) + (1 - beta) * prevRange;
            // From line and signal at 50 with range 0, SF 5 and an RSI of 65 give a line of 55 and
            // a range of 1. With Factor 4 the band is 51 to 59; the trend turns to 1 and the
            // signal moves up to 51.
            const double upper = qqe + range * s.Factor, lower = qqe - range * s.Factor;
            trend = prev.Trend == kBlank ? 0 : static_cast<int>(prev.Trend);
            // A line exactly on the previous signal keeps the earlier trend. If there has been
            // none yet, the signal simply follows the line.
            if (qqe > prev.Signal) trend = 1;
            else if (qqe < prev.Signal) trend = -1;
            double signal = qqe;
            // In an uptrend the signal trails below the line: it stays where it was while the
            // lower band is beneath it and moves up when the band passes it. If the previous
            // signal lay above the previous line, the trend has just turned and the signal jumps
            // to the band. The downtrend mirrors this.
            if (trend == 1) signal = (lower <= prev.Signal && prev.Signal <= prev.QQE) ? prev.Signal : lower;
            if (trend == -1) signal = (prev.Signal <= upper && prev.Signal >= prev.QQE) ? prev.Signal : upper;
            b.QQE = qqe;
            b.Range = range;
            b.Signal = signal;
        }
        b.Trend = trend;
        b.Before = prev.After;
        b.After = b.Before;
        const int32_t last = lastChart[t];
        // Chart bar 0 is still forming, so a TF bar whose newest chart bar is 0 changes no flags
        // and sets no marks.
        if (s.ShowSignals && last > 0 && prev.QQE != kBlank && prev.Signal != kBlank) {
            TFlags& f = b.After;
            const bool wide = std::fabs(b.QQE - b.Signal) > 0.2;
            const bool up = prev.QQE <= prev.Signal && b.QQE > b.Signal && wide;
            const bool down = prev.QQE >= prev.Signal && b.QQE < b.Signal && wide;
            // Counted from the oldest chart bar, a position keeps its value when newer bars
            // arrive, which an index from the newest bar would not.
            const int32_t position = n - 1 - last;
            // Exits come before entries, so one cross can close a position and open the opposite
            // one. A down cross at 45 while long puts the exit mark at 51 and the sell mark at 50.
            if (f.Long && down) {
                b.ExitLong = b.QQE + 6;
                f.Long = false;
                ++result.ExitLongs;
            }
            if (f.Short && up) {
                b.ExitShort = b.QQE - 6;
                f.Short = false;
                ++result.ExitShorts;
            }
            auto cooling = [&](int32_t lastMark) {
                // The distance is in chart bars, not TF bars. After a buy at position 100 with
                // Cooldown 3, buys at 101 to 103 are cancelled and 104 is allowed. A cancelled
                // entry does not move the last mark, so it does not prolong the wait.
                return s.Cooldown > 0 && lastMark >= 0 && position - lastMark <= s.Cooldown;
            };
            if (up && b.QQE > 50) {
                if (cooling(f.LastBuy)) {
                    ++result.CancelledBuys;
                } else {
                    b.Buy = b.QQE - 5;
                    f.Long = true;
                    f.Short = false;
                    f.LastBuy = position;
                    ++result.Buys;
                }
            }
            if (down && b.QQE < 50) {
                if (cooling(f.LastSell)) {
                    ++result.CancelledSells;
                } else {
                    b.Sell = b.QQE + 5;
                    f.Short = true;
                    f.Long = false;
                    f.LastSell = position;
                    ++result.Sells;
                }
            }
        }
        bars[t] = b;
        prev = b;
    }

    result.Buffers.assign(16, std::vector<double>(static_cast<size_t>(n), kBlank));
    auto& B = result.Buffers;
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        // The levels and the neutral flags are written before the tests below, so chart bars
        // without a TF bar or without enough history have them too.
        B[6][k] = s.Overbought;
        B[7][k] = s.Oversold;
        B[12][k] = 0;
        B[13][k] = 0;
        B[14][k] = -1;
        B[15][k] = -1;
        if (tfOf[k] < 0) continue;
        const TBarResult& b = bars[static_cast<size_t>(tfOf[k])];
        if (!b.Valid) continue;
        // Marks appear once per TF bar, on its newest chart bar, while the line and its averages
        // repeat on all of them.
        const bool isLast = lastChart[static_cast<size_t>(tfOf[k])] == i;
        B[0][k] = b.QQE;
        B[1][k] = b.Signal;
        if (isLast) {
            B[2][k] = b.Buy;
            B[3][k] = b.Sell;
            B[4][k] = b.ExitLong;
            B[5][k] = b.ExitShort;
        }
        B[8][k] = b.Gain;
        B[9][k] = b.Loss;
        B[10][k] = b.Range;
        B[11][k] = b.Trend;
        // The older chart bars of a TF bar show the state before its signals, and only the newest
        // one shows the state after them.
        const TFlags& f = isLast ? b.After : b.Before;
        B[12][k] = f.Long ? 1 : 0;
        B[13][k] = f.Short ? 1 : 0;
        B[14][k] = f.LastBuy;
        B[15][k] = f.LastSell;
    }
    return result;
}

namespace {
bool Pivot(const std::vector<double>& L, int64_t bar, int64_t newest, bool trough) {
    const int64_t n = static_cast<int64_t>(L.size());
    if (bar < 0 || bar >= n) return false;
    const double v = L[static_cast<size_t>(bar)];
    if (v == kBlank) return false;
    // Values run newest first, so lower indices are newer. Equal neighbours are skipped as one
    // step, so a TF value repeated over several chart bars counts once. The bar must beat one
    // distinct newer value and two distinct older ones: in 5, 3, 3, 4, 4, 6 the 3 at index 1 is a
    // trough against 5, 4 and 6.
    int64_t k = bar - 1;
    while (k >= newest && L[static_cast<size_t>(k)] == v) --k;
    if (k < newest) return false;
    const double c = L[static_cast<size_t>(k)];
    k = bar + 1;
    while (k < n && L[static_cast<size_t>(k)] == v) ++k;
    if (k >= n) return false;
    const double e = L[static_cast<size_t>(k)];
    ++k;
    while (k < n && L[static_cast<size_t>(k)] == e) ++k;
    if (k >= n) return false;
    const double f = L[static_cast<size_t>(k)];
    if (c == kBlank || e == kBlank || f == kBlank) return false;
    return trough ? (v < c && v < e && v < f) : (v > c && v > e && v > f);
}
}  // namespace

TMarks DivergenceReference(const std::vector<double>& L, const std::vector<double>& lows,
                           const std::vector<double>& highs, int64_t lookback, bool show,
                           const std::optional<TGates>& g, const std::vector<int32_t>& tfOfChart) {
    const int64_t n = static_cast<int64_t>(L.size());
    TMarks m{std::vector<double>(L.size(), kBlank), std::vector<double>(L.size(), kBlank)};
    for (int64_t index = n - 1; index >= 0; --index) {
        // Each pass step clears the candidate first; only bars from 2 on can keep a mark.
        if (!show || index == 0) continue;
        // The candidate is the bar just behind the one being calculated, whose value confirms the
        // turn. That value has to differ, so of a flat stretch only its newest bar can be a
        // candidate.
        const int64_t p = index + 1;
        if (p >= n) continue;
        const double h = L[static_cast<size_t>(p)];
        if (h == kBlank) continue;
        auto search = [&](bool trough) {
            if (lookback < 5) return;
            // Five bars behind the candidate, and past the other chart bars of its TF bar.
            int64_t first = p + 1;
            while (first < n && tfOfChart[static_cast<size_t>(first)] == tfOfChart[static_cast<size_t>(p)]) ++first;
            // The indices are 64 bits wide, so adding a lookback at the top of the int range
            // cannot overflow.
            for (int64_t j = std::max(p + 5, first); j <= p + lookback; ++j) {
                if (j >= n) return;
                if (!Pivot(L, j, index, trough)) continue;
                const double old = L[static_cast<size_t>(j)];
                const size_t P = static_cast<size_t>(p), J = static_cast<size_t>(j);
                // A bullish mark needs a lower low in price against a higher trough in the line;
                // the bearish one is the reverse.
                if (trough && (!g || old < g->BullOldBelow) && lows[P] < lows[J] && h > old) m.Bull[P] = h;
                if (!trough && (!g || old > g->BearOldAbove) && highs[P] > highs[J] && h < old) m.Bear[P] = h;
                // The nearest earlier pivot decides. When it shows no divergence or fails its
                // gate, the search still ends and no older pivot is tried.
                return;
            }
        };
        if (Pivot(L, p, index, true) && (!g || h < g->BullNewBelow))
            search(true);
        else if (Pivot(L, p, index, false) && (!g || h > g->BearNewAbove))
            search(false);
    }
    return m;
}

std::vector<int32_t> TFBarsOfLine(const standin::THost& host, const std::string& timeframeSetting) {
    static const int kMinutes[10] = {0, 1, 5, 15, 30, 60, 240, 1440, 10080, 43200};
    const int choice = std::stoi(host.SettingText(timeframeSetting));
    const int minutes = choice >= 0 && choice < 10 ? kMinutes[choice] : 0;
    const int chart = host.ChartSeries()->Minutes();
    // A timeframe below the chart's own falls back to the chart. On an M15 chart choice 5 gives 60
    // minutes, while choices 0 to 3 all give 15.
    return TFBarOfChartBars(host, minutes > chart ? minutes : chart);
}

// Works WilderRSI backwards: the closes returned make the RSI of this period hit the targets one
// after another, the first at index `period`. There are period + targets.size() closes. A later
// target that calls for a rise must be below 100, and one that calls for a fall above 0, or the
// division has no finite result.
std::vector<double> ClosesForRSI(const std::vector<double>& targets, int period, double start, double unit) {
    // Seed (period >= 2): one rise and one fall in the ratio of the first
    // target, the other changes flat.
    std::vector<double> closes{start};
    const double r0 = targets.at(0);
    const double n = period;
    for (int k = 0; k < period; ++k) {
        const double d = k == 0 ? unit * r0 : k == 1 ? -unit * (100 - r0) : 0;
        closes.push_back(closes.back() + d);
    }
    double gain = unit * r0 / n, loss = unit * (100 - r0) / n;
    for (size_t k = 1; k < targets.size(); ++k) {
        const double r = targets[k];
        const double current = gain + loss == 0 ? 50 : 100 * gain / (gain + loss);
        double d = 0;
        if (r > current) {
            // A rise adds nothing to the losses, so the new average loss is known and the target
            // fixes the gain; d is the rise that produces it. With period 2, gain and loss 25 and
            // target 75, the loss becomes 12.5, the gain must be 37.5, and d is 75 - 25 = 50.
            const double newLoss = loss * (n - 1) / n;
            const double newGain = newLoss * r / (100 - r);
            d = newGain * n - gain * (n - 1);
        } else if (r < current) {
            const double newGain = gain * (n - 1) / n;
            const double newLoss = newGain * (100 - r) / r;
            d = -(newLoss * n - loss * (n - 1));
        }
        closes.push_back(closes.back() + d);
        // The same smoothing as in WilderRSI keeps these averages in step with what it will
        // compute from the closes.
        gain = (gain * (n - 1) + (d > 0 ? d : 0)) / n;
        loss = (loss * (n - 1) + (d > 0 ? 0 : -d)) / n;
    }
    return closes;
}

::testing::AssertionResult Near(const std::vector<double>& actual, const std::vector<double>& expected,
                                const std::string& what, double tolerance) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << what << ": " << actual.size() << " values, expected "
                                             << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        const double a = actual[i], e = expected[i];
        // A blank matches only a blank. Other values are compared relative to the larger one, with
        // a floor of 1e-6 so that values near zero are not held to an impossible precision. NaN
        // fails, because no comparison with it holds.
        const bool ok = (a == kBlank || e == kBlank)
                            ? a == e
                            : std::fabs(a - e) <= tolerance * std::max({1e-6, std::fabs(a), std::fabs(e)});
        if (!ok) {
            std::ostringstream s;
            s.precision(17);
            s << what << " differs at bar index " << i << ": " << a << ", expected " << e;
            return ::testing::AssertionFailure() << s.str();
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<double> ChartLows(const standin::THost& host) {
    std::vector<double> v;
    const auto* chart = host.ChartSeries();
    // Newest first, in the order of the chart buffers, so that DivergenceReference can use one
    // index for both price and line.
    for (int32_t i = 0; i < chart->Count(); ++i) v.push_back(chart->At(i).Low);
    return v;
}

std::vector<double> ChartHighs(const standin::THost& host) {
    std::vector<double> v;
    const auto* chart = host.ChartSeries();
    for (int32_t i = 0; i < chart->Count(); ++i) v.push_back(chart->At(i).High);
    return v;
}

std::vector<double> RCI(const std::vector<double>& c, int period) {
    std::vector<double> r(c.size(), kBlank);
    // For a period of 1 the divisor n * (n * n - 1) below would be zero.
    if (period < 2) return r;
    for (size_t t = static_cast<size_t>(period - 1); t < c.size(); ++t) {
        std::vector<double> window;  // newest first
        for (int k = 0; k < period; ++k) window.push_back(c[t - static_cast<size_t>(k)]);
        std::vector<double> sorted = window;
        std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a > b; });
        double sum = 0;
        for (int i = 0; i < period; ++i) {
            // The first place of the close in the sorted window is its rank.
            const auto first = std::find(sorted.begin(), sorted.end(), window[static_cast<size_t>(i)]);
            // Rank by price minus rank by age, where both count from 1 and the newest bar and the
            // highest close come first. Closes 3, 1, 2, newest first, have differences 0, 1 and
            // -1, a sum of 2 and a result of 50.
            const double d = static_cast<double>(first - sorted.begin() + 1) - (i + 1);
            sum += d * d;
        }
        const double n = period;
        // Ties share the better rank and can push the result out of range: 1, 2, 2, newest first,
        // sum to 9, which gives -125 and is held at -100.
        r[t] = std::clamp(100 * (1 - 6 * sum / (n * (n * n - 1))), -100.0, 100.0);
    }
    return r;
}

std::vector<double> TypicalPrices(const standin::TPeriodSeries& series) {
    std::vector<double> v;
    for (const auto& bar : series.OldestFirst()) v.push_back((bar.High + bar.Low + bar.Close) / 3);
    return v;
}

std::vector<double> CCI(const std::vector<double>& tp, int period) {
    std::vector<double> r(tp.size(), kBlank);
    if (period < 1) return r;
    for (size_t t = static_cast<size_t>(period - 1); t < tp.size(); ++t) {
        double mean = 0;
        for (int k = 0; k < period; ++k) mean += tp[t - static_cast<size_t>(k)];
        mean /= period;
        double dev = 0;
        for (int k = 0; k < period; ++k) dev += std::fabs(tp[t - static_cast<size_t>(k)] - mean);
        dev /= period;
        // Rounding in the mean can leave a tiny deviation for equal prices, and dividing by it
        // would give a value out of nothing. Equality is therefore tested on the prices
        // themselves. Equal infinities do not count as flat and end as NaN.
        bool equal = true;
        for (int k = 1; k < period; ++k) equal = equal && tp[t - static_cast<size_t>(k)] == tp[t];
        // Prices 1, 2, 3 with the newest at 3 have mean 2 and deviation 2/3, which gives 1 / 0.01
        // = 100.
        r[t] = (equal && std::isfinite(tp[t])) || dev == 0 ? 0 : (tp[t] - mean) / (0.015 * dev);
    }
    return r;
}

std::vector<double> Highs(const standin::TPeriodSeries& series) {
    std::vector<double> v;
    for (const auto& bar : series.OldestFirst()) v.push_back(bar.High);
    return v;
}

std::vector<double> Lows(const standin::TPeriodSeries& series) {
    std::vector<double> v;
    for (const auto& bar : series.OldestFirst()) v.push_back(bar.Low);
    return v;
}

std::vector<double> WilliamsR(const std::vector<double>& highs, const std::vector<double>& lows,
                              const std::vector<double>& closes, int period) {
    // A period below 1 is treated as a window of one bar, which also keeps width - 1 from wrapping
    // round.
    const size_t width = period > 1 ? static_cast<size_t>(period) : 1;
    std::vector<double> r(closes.size(), kBlank);
    for (size_t t = width - 1; t < closes.size(); ++t) {
        const double hh = *std::max_element(highs.begin() + static_cast<std::ptrdiff_t>(t + 1 - width),
                                            highs.begin() + static_cast<std::ptrdiff_t>(t + 1));
        const double ll = *std::min_element(lows.begin() + static_cast<std::ptrdiff_t>(t + 1 - width),
                                            lows.begin() + static_cast<std::ptrdiff_t>(t + 1));
        // A high of 10, a low of 5 and a close of 9 give -20. A window without range would divide
        // by zero and gets the middle value instead.
        r[t] = hh > ll ? -100 * (hh - closes[t]) / (hh - ll) : -50;
    }
    return r;
}

namespace {
// What a line cannot draw: NaN and infinity give a blank.
double DrawnOrBlank(double v) { return std::isfinite(v) ? v : kBlank; }

template <class TFormula>
std::vector<double> OverPeriod(const std::vector<double>& c, int period, TFormula formula) {
    std::vector<double> r(c.size(), kBlank);
    // A negative period would turn into a huge unsigned offset. Period 0 is allowed and compares
    // each close with itself.
    if (period < 0) return r;
    const size_t back = static_cast<size_t>(period);
    for (size_t t = back; t < c.size(); ++t) r[t] = formula(c[t], c[t - back]);
    return r;
}
}  // namespace

std::vector<double> Momentum(const std::vector<double>& closes, int period) {
    return OverPeriod(closes, period, [](double close, double older) {
        // Equal closes return exactly 100, free of any rounding from the multiplication and
        // division.
        return older == 0 || close == older ? 100 : 100 * close / older;
    });
}

std::vector<double> RateOfChange(const std::vector<double>& closes, int period) {
    return OverPeriod(closes, period,
                      [](double close, double older) { return older == 0 ? 0 : 100 * (close / older - 1); });
}

// Three windows build on each other: the raw position in the high-low range, its mean over
// `slowing`, and the mean of that over d. With 5, 3 and 3 the first values come at indices 4, 6
// and 8. k must be at least 1, since an empty window has no highest or lowest element.
TStochastic Stochastic(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c,
                       int k, int slowing, int d) {
    const size_t m = c.size();
    std::vector<double> raw(m, kBlank);
    TStochastic r{std::vector<double>(m, kBlank), std::vector<double>(m, kBlank)};
    auto mean = [](const std::vector<double>& v, size_t t, int n) {
        if (t + 1 < static_cast<size_t>(n)) return kBlank;
        double sum = 0;
        for (size_t i = t + 1 - static_cast<size_t>(n); i <= t; ++i) {
            // One blank blanks the whole mean, so an overflow reaches each K, and through it each
            // D, whose window contains it.
            if (v[i] == kBlank) return kBlank;
            sum += v[i];
        }
        return DrawnOrBlank(sum / n);
    };
    for (size_t t = 0; t < m; ++t) {
        if (t + 1 < static_cast<size_t>(k)) continue;
        const size_t from = t + 1 - static_cast<size_t>(k);
        const double hh = *std::max_element(h.begin() + static_cast<std::ptrdiff_t>(from),
                                            h.begin() + static_cast<std::ptrdiff_t>(t + 1));
        const double ll = *std::min_element(l.begin() + static_cast<std::ptrdiff_t>(from),
                                            l.begin() + static_cast<std::ptrdiff_t>(t + 1));
        // A close near 1e308 overflows when multiplied by 100, and the result becomes a blank.
        raw[t] = hh > ll ? DrawnOrBlank(100 * (c[t] - ll) / (hh - ll)) : 50;
    }
    for (size_t t = 0; t < m; ++t) r.K[t] = mean(raw, t, slowing);
    for (size_t t = 0; t < m; ++t) r.D[t] = r.K[t] == kBlank ? kBlank : mean(r.K, t, d);
    return r;
}

TMACD MACD(const std::vector<double>& c, int fast, int slow, int signal) {
    const size_t m = c.size();
    const std::vector<double> blank(m, kBlank);
    TMACD r{blank, blank, blank, blank};
    // Period 5 moves a third of the way: from 10 towards 13 gives 11.
    const auto step = [](double prev, double value, int period) { return prev + (value - prev) * 2 / (period + 1.0); };
    for (size_t t = 0; t < m; ++t) {
        // If either average is blank, both start again from the current close, so the MACD is 0 on
        // that bar. Restarting only one would set a fresh average against one with a long history.
        const bool seed = t == 0 || r.Fast[t - 1] == kBlank || r.Slow[t - 1] == kBlank;
        const double f = seed ? c[t] : step(r.Fast[t - 1], c[t], fast);
        const double s = seed ? c[t] : step(r.Slow[t - 1], c[t], slow);
        const double macd = f - s;
        const double prevSignal = t == 0 ? kBlank : r.Signal[t - 1];
        // The signal starts at the MACD itself, and does so again after an overflow has blanked
        // it.
        const double g = prevSignal == kBlank ? macd : step(prevSignal, macd, signal);
        r.Fast[t] = DrawnOrBlank(f);
        r.Slow[t] = DrawnOrBlank(s);
        r.MACD[t] = DrawnOrBlank(macd);
        r.Signal[t] = DrawnOrBlank(g);
    }
    return r;
}

TADX ADX(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c, int period) {
    const size_t m = c.size();
    const std::vector<double> blank(m, kBlank);
    TADX r{blank, blank, blank, blank, blank, blank};
    std::vector<double> tr(m, 0), plus(m, 0), minus(m, 0);
    // The first bar has no predecessor, so its moves stay 0, and the first seed window starts at
    // bar 1.
    for (size_t t = 1; t < m; ++t) {
        tr[t] = std::max({h[t] - l[t], std::fabs(h[t] - c[t - 1]), std::fabs(l[t] - c[t - 1])});
        const double up = h[t] - h[t - 1], down = l[t - 1] - l[t];
        // Only the larger move counts, and equal moves count for neither side. A high up by 3 with
        // a low down by 1 gives plus 3 and minus 0.
        if (up > down && up > 0) plus[t] = up;
        if (down > up && down > 0) minus[t] = down;
    }
    const double n = period;
    // The period must be at least 1, because the bar before t is read. One longer than the data
    // never enters the loop and leaves all lines blank.
    for (size_t t = static_cast<size_t>(period); t < m; ++t) {
        double sTR = 0, sPlus = 0, sMinus = 0;
        if (r.TR[t - 1] == kBlank) {
            // Seeded from the moves of the last `period` bars.
            for (size_t i = t + 1 - static_cast<size_t>(period); i <= t; ++i) {
                sTR += tr[i];
                sPlus += plus[i];
                sMinus += minus[i];
            }
        } else {
            // These are running sums, not averages: each step drops one n-th and adds the new
            // move. With n 14, a sum of 28 and a move of 3 give 28 - 2 + 3 = 29.
            sTR = r.TR[t - 1] - r.TR[t - 1] / n + tr[t];
            sPlus = r.PlusDM[t - 1] - r.PlusDM[t - 1] / n + plus[t];
            sMinus = r.MinusDM[t - 1] - r.MinusDM[t - 1] / n + minus[t];
        }
        // A sum beyond the Double range is no state: the next bar seeds again.
        if (!std::isfinite(sTR) || !std::isfinite(sPlus) || !std::isfinite(sMinus)) continue;
        r.TR[t] = sTR;
        r.PlusDM[t] = sPlus;
        r.MinusDM[t] = sMinus;
        // Without any range the directional lines cannot be divided out and stay blank. The sums
        // are already stored, so the next bar continues from them and does not seed again.
        if (sTR <= 0) continue;
        const double plusDI = 100 * sPlus / sTR, minusDI = 100 * sMinus / sTR;
        const double sum = plusDI + minusDI;
        const double dx = sum == 0 ? 0 : 100 * std::fabs(plusDI - minusDI) / sum;
        r.PlusDI[t] = DrawnOrBlank(plusDI);
        r.MinusDI[t] = DrawnOrBlank(minusDI);
        // The ADX starts from a single dx and smooths from there. Directional values 30 and 10
        // give a dx of 50; with n 14 and a previous ADX of 36 the result is (36 * 13 + 50) / 14 =
        // 37.
        r.ADX[t] = DrawnOrBlank(r.ADX[t - 1] == kBlank ? dx : (r.ADX[t - 1] * (n - 1) + dx) / n);
    }
    return r;
}

}  // namespace mtfref
