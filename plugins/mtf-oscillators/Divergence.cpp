#include "Divergence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "IndicatorInterfaceUnit.h"

namespace {

// The line's values during one divergence step: from the plug-in's history
// where it holds them, otherwise read from the host once each.
class TLineWindow {
public:
    TLineWindow(const TIndexBuffer& line, int32_t first, int32_t bars, const TLineHistory* history)
        : line_(line), first_(first), bars_(bars), history_(history) {
        values_.clear();
        known_.clear();
    }
    double operator()(int32_t k) {
        double v;
        if (history_ && history_->Find(k, bars_, v)) return v;
        const size_t i = static_cast<size_t>(k - first_);
        if (i >= known_.size()) {
            known_.resize(i + 1, 0);
            values_.resize(i + 1);
        }
        if (!known_[i]) {
            values_[i] = line_.GetValue(k);
            known_[i] = 1;
        }
        return values_[i];
    }

private:
    const TIndexBuffer& line_;
    int32_t first_;
    int32_t bars_;
    const TLineHistory* history_;
    // Kept between steps so that they are allocated once.
    static std::vector<double> values_;
    static std::vector<uint8_t> known_;
};
std::vector<double> TLineWindow::values_;
std::vector<uint8_t> TLineWindow::known_;

struct TDirectValues {
    const TIndexBuffer& line;
    double operator()(int32_t k) const { return line.GetValue(k); }
};

template <class TValues>
bool PivotAt(TValues& V, int32_t Bar, int32_t NewestBar, int32_t n, bool Trough) {
    if (Bar < 0 || Bar >= n) return false;
    NewestBar = std::max(NewestBar, 0);
    const double v = V(Bar);
    if (v == BlankValue) return false;
    int32_t k = Bar - 1;
    while (k >= NewestBar && V(k) == v) --k;
    if (k < NewestBar) return false;
    const double c = V(k);
    if (c == BlankValue) return false;
    k = Bar + 1;
    while (k < n && V(k) == v) ++k;
    if (k >= n) return false;
    const double e = V(k);
    if (e == BlankValue) return false;
    ++k;
    while (k < n && V(k) == e) ++k;
    if (k >= n) return false;
    const double f = V(k);
    if (f == BlankValue) return false;
    return Trough ? (v < c && v < e && v < f) : (v > c && v > e && v > f);
}

// Where the search for the older pivot of candidate p starts: five bars
// behind it, and on a higher timeframe not before the chart bars of the
// candidate's own TF bar are passed, which all hold its value once that TF
// bar has closed.
int64_t SearchStart(const TLineTimeframe& Timeframe, int32_t p) {
    int64_t first = static_cast<int64_t>(p) + 5;
    TMtfCall& call = Timeframe.Call;
    if (Timeframe.TF == call.ChartPeriod()) return first;
    const int32_t s = TFBarOfChartBar(call, Timeframe.TF, p);
    if (s < 0) return first;
    return std::max<int64_t>(first, ChartShiftBeforeTFBar(call, Timeframe.TF, s));
}

// The older pivot of the same kind for candidate p: the first pivot in the
// window decides.
void SearchOlderPivot(TLineWindow& L, TIndexBuffer& Marks, int32_t p, int32_t index, int32_t n, int32_t Lookback,
                      bool Trough, const TDivergenceGates* Gates, const TLineTimeframe& Timeframe) {
    const double h = L(p);
    const int64_t first = SearchStart(Timeframe, p);
    const int64_t windowEnd = static_cast<int64_t>(p) + Lookback;
    for (int64_t jj = first; jj <= windowEnd; ++jj) {
        if (jj >= n) return;
        const int32_t j = static_cast<int32_t>(jj);
        // A bar in the same run as the one before gets the same pivot verdict.
        if (jj > first && L(j) == L(j - 1)) continue;
        if (!PivotAt(L, j, index, n, Trough)) continue;
        const double old = L(j);
        bool marked;
        if (Trough)
            marked = (!Gates || old < Gates->BullOldBelow) && BarLow(p) < BarLow(j) && h > old;
        else
            marked = (!Gates || old > Gates->BearOldAbove) && BarHigh(p) > BarHigh(j) && h < old;
        if (marked) Marks.SetValue(p, h);
        return;
    }
}

}  // namespace

void TLineHistory::Written(int32_t index, int32_t bars, double value) {
    const int64_t position = static_cast<int64_t>(bars) - 1 - index;
    if (bars != bars_ || position != firstPosition_ + static_cast<int64_t>(values_.size())) {
        values_.clear();
        firstPosition_ = position;
        bars_ = bars;
    }
    values_.push_back(value);
}

bool TLineHistory::Find(int32_t index, int32_t bars, double& value) const {
    if (bars != bars_) return false;
    const int64_t i = static_cast<int64_t>(bars) - 1 - index - firstPosition_;
    if (i < 0 || i >= static_cast<int64_t>(values_.size())) return false;
    value = values_[static_cast<size_t>(i)];
    return true;
}

bool IsPivotBar(const TIndexBuffer& Values, int32_t Bar, int32_t NewestBar, bool Trough) {
    TDirectValues values{Values};
    return PivotAt(values, Bar, NewestBar, BarCount(), Trough);
}

void MarkDivergence(const TIndexBuffer& Line, const TLineTimeframe& Timeframe, TIndexBuffer& BullMarks,
                    TIndexBuffer& BearMarks, int32_t index, bool ShowDivergence, int32_t Lookback,
                    const TDivergenceGates* Gates, const TLineHistory* History) {
    const int32_t n = BarCount();
    if (index == 0 && n > 1) {
        BullMarks.SetValue(1, BlankValue);
        BearMarks.SetValue(1, BlankValue);
    }
    if (!ShowDivergence || index <= 0) return;
    if (static_cast<int64_t>(index) + 1 >= n) return;
    const int32_t p = index + 1;
    BullMarks.SetValue(p, BlankValue);
    BearMarks.SetValue(p, BlankValue);
    TLineWindow L(Line, index, n, History);
    const double h = L(p);
    if (h == BlankValue) return;
    if (PivotAt(L, p, index, n, true) && (!Gates || h < Gates->BullNewBelow)) {
        if (Lookback >= 5) SearchOlderPivot(L, BullMarks, p, index, n, Lookback, true, Gates, Timeframe);
        return;
    }
    if (PivotAt(L, p, index, n, false) && (!Gates || h > Gates->BearNewAbove)) {
        if (Lookback >= 5) SearchOlderPivot(L, BearMarks, p, index, n, Lookback, false, Gates, Timeframe);
    }
}

TDivergenceGates GatesInsideLevels(double Overbought, double Oversold, double Inside) {
    // A level stored as NaN or infinity lets no mark through on its side:
    // every test against a NaN gate fails.
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(Overbought)) Overbought = none;
    if (!std::isfinite(Oversold)) Oversold = none;
    TDivergenceGates g;
    g.BullNewBelow = Oversold + Inside;
    g.BullOldBelow = Oversold;
    g.BearNewAbove = Overbought - Inside;
    g.BearOldAbove = Overbought;
    return g;
}
