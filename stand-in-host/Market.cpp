/*
 * Aggregates one list of base bars into a series per period and keeps all of them in step while
 * the newest bar forms. TMarket passes each base bar to every TPeriodSeries, which uses
 * PeriodStart to decide between merging it into the last bucket and opening a new one. Base bars
 * must arrive in time order, because only the last bucket is compared. The forming bar lives in
 * newest_, apart from base_, so a rebuild can replay it unchanged.
 */
#include "Market.h"

#include <algorithm>
#include <cmath>

#include "DateTime.h"

namespace standin {

double PeriodStart(double time, int periodMinutes) {
    const int64_t minutes = MinutesOf(time);
    // Division in C++ rounds towards zero, which would put times before day 0 in the wrong bucket:
    // minute -1 with period 60 must give -1, not 0.
    auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    if (periodMinutes <= 1440) {
        return FromMinutes(floorDiv(minutes, periodMinutes) * periodMinutes);
    }
    const int64_t day = floorDiv(minutes, 1440);
    if (periodMinutes == 10080) {
        // Day 1 (1899-12-31) was a Sunday.
        int64_t sinceSunday = (day - 1) % 7;
        // The remainder is negative for days before day 1: day 0 gives -1, turned into 6, so its
        // week starts on day -6.
        if (sinceSunday < 0) sinceSunday += 7;
        return FromMinutes((day - sinceSunday) * 1440);
    }
    const TCivilTime t = DecodeDateTime(FromMinutes(day * 1440));
    return static_cast<double>(DaysFromCivil(t.Year, t.Month, 1));
}

// The bars must be in ascending time order for the binary search. With bars opening at 10:00,
// 10:05 and 10:10, seeking 10:07 stops at the third, steps back to position 1 and returns index 3
// - 1 - 1 = 1.
int32_t TPeriodSeries::BarAt(double seekTime) const {
    // First bar opening after seekTime; the one before it holds seekTime.
    auto it = std::upper_bound(bars_.begin(), bars_.end(), seekTime,
                               [](double t, const TBar& bar) { return t < bar.Time; });
    if (it == bars_.begin()) return -1;
    const auto position = static_cast<int32_t>(it - bars_.begin()) - 1;
    return Count() - 1 - position;
}

void TPeriodSeries::AddBase(const TBar& base) {
    const double start = PeriodStart(base.Time, minutes_);
    if (!bars_.empty() && bars_.back().Time == start) {
        // The snapshot must be taken before the merge, as UpdateLastBase starts from it again on
        // each tick.
        withoutLast_ = bars_.back();
        lastHasEarlier_ = true;
        TBar& bar = bars_.back();
        bar.High = std::max(bar.High, base.High);
        bar.Low = std::min(bar.Low, base.Low);
        bar.Close = base.Close;
        bar.Volume = withoutLast_.Volume + base.Volume;
        return;
    }
    TBar bar = base;
    bar.Time = start;
    lastHasEarlier_ = false;
    bars_.push_back(bar);
}

// Works from the snapshot rather than the current bar, so ticks replace each other instead of
// adding up: with an earlier volume of 100, ticks of 10 and then 25 give 110 and then 125. Without
// an earlier base bar in the bucket, the whole bar is replaced except its bucket start.
void TPeriodSeries::UpdateLastBase(const TBar& base) {
    if (bars_.empty()) return;
    TBar& bar = bars_.back();
    if (!lastHasEarlier_) {
        const double start = bar.Time;
        bar = base;
        bar.Time = start;
        return;
    }
    bar.High = std::max(withoutLast_.High, base.High);
    bar.Low = std::min(withoutLast_.Low, base.Low);
    bar.Close = base.Close;
    bar.Volume = withoutLast_.Volume + base.Volume;
}

TMarket::TMarket(std::vector<TBar> baseBars, int basePeriod) : base_(std::move(baseBars)), basePeriod_(basePeriod) {
    if (basePeriod_ < 1) basePeriod_ = 1;
    for (int minutes : kStandardPeriods)
        if (minutes >= basePeriod_) series_.emplace(minutes, TPeriodSeries(minutes));
    // A base period outside the standard list, such as 10, still gets a series of its own.
    if (!series_.count(basePeriod_)) series_.emplace(basePeriod_, TPeriodSeries(basePeriod_));
    ShowFirst(static_cast<int32_t>(base_.size()));
}

const TPeriodSeries* TMarket::Series(int minutes) const {
    auto it = series_.find(minutes);
    return it == series_.end() ? nullptr : &it->second;
}

std::vector<int> TMarket::Periods() const {
    std::vector<int> periods;
    for (const auto& [minutes, series] : series_) periods.push_back(minutes);
    return periods;
}

void TMarket::ShowFirst(int32_t n) {
    visible_ = std::clamp<int32_t>(n, 0, static_cast<int32_t>(base_.size()));
    if (visible_ > 0) newest_ = base_[static_cast<size_t>(visible_ - 1)];
    Rebuild();
}

void TMarket::Rebuild() {
    for (auto& [minutes, series] : series_) {
        series.Clear();
        for (int32_t i = 0; i + 1 < visible_; ++i) series.AddBase(base_[static_cast<size_t>(i)]);
        if (visible_ > 0) series.AddBase(newest_);
    }
}

// base_ supplies only the limit here, not the prices. The bar that was newest stays in the series
// as its last tick left it, but a later Rebuild reads it from base_, so that last tick should
// equal the base bar.
void TMarket::AppendBase(const TBar& partial) {
    if (visible_ >= static_cast<int32_t>(base_.size())) return;
    ++visible_;
    newest_ = partial;
    for (auto& [minutes, series] : series_) series.AddBase(partial);
}

void TMarket::UpdateNewestBase(const TBar& partial) {
    if (visible_ > 0) newest_ = partial;
    for (auto& [minutes, series] : series_) series.UpdateLastBase(partial);
}

void TMarket::ReviseBase(int32_t k, const TBar& revised) {
    // k = 0 is refused because the newest bar is held in newest_. With 10 bars shown, k = 1
    // changes base_[8].
    if (k < 1 || k >= visible_) return;
    TBar& bar = base_[static_cast<size_t>(visible_ - 1 - k)];
    const double time = bar.Time;
    bar = revised;
    bar.Time = time;
    Rebuild();
}

std::vector<TBar> TicksOf(const TBar& bar, int ticks) {
    std::vector<TBar> states;
    if (ticks < 1) ticks = 1;
    const bool up = bar.Close >= bar.Open;
    // Price path: open, nearer extreme first, then the other, then the close.
    const double path[4] = {bar.Open, up ? bar.Low : bar.High, up ? bar.High : bar.Low, bar.Close};
    TBar state{bar.Time, bar.Open, bar.Open, bar.Open, bar.Open, 0};
    for (int k = 1; k <= ticks; ++k) {
        if (k == ticks) {
            states.push_back(bar);
            break;
        }
        // With 8 ticks the stages for k = 1 to 7 are 0, 1, 1, 2, 2, 3, 3, and the eighth tick is
        // the bar itself. With 4 ticks or fewer stage 0 is never reached, so the first tick is
        // already past the open.
        const int stage = std::min(3, (k * 4) / ticks);
        const double price = path[stage];
        state.High = std::max(state.High, price);
        state.Low = std::min(state.Low, price);
        state.Close = price;
        state.Volume = std::floor(bar.Volume * k / ticks);
        states.push_back(state);
    }
    return states;
}

}  // namespace standin
