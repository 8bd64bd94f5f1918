/*
 * Works out reference values with plain loops over each window. Every function starts from vectors
 * full of kBlank and fills only bars with enough history; SuperTrend also reads a blank as its
 * not-yet-started state. The recursive calculations use the result of the bar before, so they must
 * run from oldest to newest. The marks instead read lines in chart order, where a higher index is
 * older.
 */
#include "OverlayReference.h"

#include <algorithm>
#include <cmath>

namespace overlayref {

std::vector<double> MovingAverage(const std::vector<double>& c, int period, TMethod method) {
    std::vector<double> v(c.size(), kBlank);
    // Without this guard a period of 0 would make n - 1 wrap. A period longer than the input needs
    // no guard, as the loop is never entered.
    if (period < 1) return v;
    const size_t n = static_cast<size_t>(period);
    for (size_t t = n - 1; t < c.size(); ++t) {
        double sum = 0;
        for (size_t k = t + 1 - n; k <= t; ++k) sum += c[k];
        const double mean = sum / period;
        const bool first = t == n - 1;
        switch (method) {
            case SMA:
                v[t] = mean;
                break;
            case EMA: {
                const double a = 2.0 / (period + 1.0);
                v[t] = first ? mean : a * c[t] + (1 - a) * v[t - 1];
                break;
            }
            case SMMA:
                // With period 3, a previous value of 10 and a close of 13 this gives (10 * 2 + 13)
                // / 3 = 11; the EMA, with a = 0.5, gives 11.5.
                v[t] = first ? mean : (v[t - 1] * (period - 1) + c[t]) / period;
                break;
            case LWMA: {
                double weighted = 0, weights = 0;
                for (size_t k = t + 1 - n; k <= t; ++k) {
                    const double w = static_cast<double>(k - (t + 1 - n) + 1);  // 1 for the oldest
                    weighted += w * c[k];
                    weights += w;
                }
                v[t] = weighted / weights;
                break;
            }
        }
    }
    return v;
}

TSuperTrend SuperTrend(const std::vector<standin::TBar>& b, int period, double m, bool emaAtr) {
    const size_t count = b.size();
    TSuperTrend r{std::vector<double>(count, kBlank), std::vector<double>(count, kBlank),
                  std::vector<double>(count, kBlank), std::vector<double>(count, kBlank)};
    auto trueRange = [&](size_t t) {
        const double pc = b[t - 1].Close;
        return std::max({b[t].High - b[t].Low, std::fabs(b[t].High - pc), std::fabs(b[t].Low - pc)});
    };
    for (size_t t = 1; t < count; ++t) {
        double atr;
        // A blank ATR on the bar before means no seed yet. With period 3 the seed falls on t = 3,
        // from the true ranges of bars 1 to 3; bar 0 only supplies a close.
        if (r.Atr[t - 1] == kBlank) {
            if (t < static_cast<size_t>(period)) continue;
            double sum = 0;
            for (size_t k = t + 1 - static_cast<size_t>(period); k <= t; ++k) sum += trueRange(k);
            atr = sum / period;
        } else if (emaAtr) {
            const double a = 2.0 / (period + 1.0);
            atr = a * trueRange(t) + (1 - a) * r.Atr[t - 1];
        } else {
            atr = ((period - 1) * r.Atr[t - 1] + trueRange(t)) / period;
        }
        r.Atr[t] = atr;
        const double mid = (b[t].High + b[t].Low) / 2;
        const double upper = mid + m * atr, lower = mid - m * atr;
        // The ATR is already stored and carries on when the bands overflow. The next bar with
        // finite bands then finds a blank Upper before it and seeds afresh.
        if (!std::isfinite(upper) || !std::isfinite(lower)) continue;
        if (r.Upper[t - 1] == kBlank) {
            r.Upper[t] = upper;
            r.Lower[t] = lower;
            r.Trend[t] = 1;
            continue;
        }
        const double pc = b[t - 1].Close, c = b[t].Close;
        // The upper band can only fall until a close ends above it. From 20, a basic 22 leaves 20
        // after a close of 19 but is taken after a close of 21.
        r.Upper[t] = (upper < r.Upper[t - 1] || pc > r.Upper[t - 1]) ? upper : r.Upper[t - 1];
        r.Lower[t] = (lower > r.Lower[t - 1] || pc < r.Lower[t - 1]) ? lower : r.Lower[t - 1];
        if (r.Trend[t - 1] == 1)
            r.Trend[t] = c <= r.Lower[t] ? -1 : 1;
        else
            r.Trend[t] = c >= r.Upper[t] ? 1 : -1;
    }
    return r;
}

TBands Bollinger(const std::vector<double>& c, int period) {
    TBands r{std::vector<double>(c.size(), kBlank), std::vector<double>(c.size(), kBlank)};
    if (period < 1) return r;
    const size_t n = static_cast<size_t>(period);
    for (size_t t = n - 1; t < c.size(); ++t) {
        double sum = 0;
        for (size_t k = t + 1 - n; k <= t; ++k) sum += c[k];
        const double mean = sum / period;
        double squares = 0;
        for (size_t k = t + 1 - n; k <= t; ++k) squares += (c[k] - mean) * (c[k] - mean);
        r.Mean[t] = mean;
        // Dividing by period, closes 2 and 4 have mean 3, squares 2 and sigma 1.
        r.Sigma[t] = std::sqrt(squares / period);
    }
    return r;
}

TMAMarks MAMasterMarks(const std::vector<double>& s, const std::vector<double>& m, const std::vector<double>& l,
                       const standin::THost& host, bool perfectOrder, bool cross) {
    const size_t n = s.size();
    TMAMarks r{std::vector<double>(n, kBlank), std::vector<double>(n, kBlank), std::vector<double>(n, kBlank),
               std::vector<double>(n, kBlank)};
    const auto* chart = host.ChartSeries();
    const double off = host.Options().PriceStep * 100;
    // The newest bar, 0, gets no mark, and the oldest has no earlier bar to compare with.
    for (size_t i = 1; i + 1 < n; ++i) {
        const auto& bar = chart->At(static_cast<int32_t>(i));
        const size_t b = i + 1;  // the bar before
        const bool lines = s[i] != kBlank && m[i] != kBlank && s[b] != kBlank && m[b] != kBlank;
        if (perfectOrder && lines && l[i] != kBlank && l[b] != kBlank) {
            if ((s[i] > m[i] && m[i] > l[i]) && !(s[b] > m[b] && m[b] > l[b])) r.POBuy[i] = bar.Low - off;
            if ((s[i] < m[i] && m[i] < l[i]) && !(s[b] < m[b] && m[b] < l[b])) r.POSell[i] = bar.High + off;
        }
        if (cross && lines) {
            // Equality on the bar before counts as not yet crossed, so lines that meet on one bar
            // and part on the next are marked on the later one.
            if (s[b] <= m[b] && s[i] > m[i]) r.Golden[i] = bar.Low - 0.7 * off;
            if (s[b] >= m[b] && s[i] < m[i]) r.Dead[i] = bar.High + 0.7 * off;
        }
    }
    return r;
}

}  // namespace overlayref
