// The chart's market: one base series of bars and every other period of the
// same symbol aggregated from it the way a charting host does, all in the
// data's own time:
//   - up to H4: buckets of whole periods since midnight (H4 opens at 0, 4, .. 20);
//   - D1: the calendar day;
//   - W1: the week from Sunday 00:00 (a Sunday evening open belongs to the
//     week that follows it);
//   - MN: the calendar month.
// A bucket's open time is the bucket start, not its first bar's time.
// During a live replay the market holds only a prefix of the base bars, its
// newest bar forming; every period's newest bar forms with it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace standin {

struct TBar {
    double Time = 0;  // open time, date-time
    double Open = 0, High = 0, Low = 0, Close = 0, Volume = 0;
};

inline constexpr int kStandardPeriods[] = {1, 5, 15, 30, 60, 240, 1440, 10080, 43200};

// Bucket start (date-time) of a time for a period in minutes.
double PeriodStart(double time, int periodMinutes);

class TPeriodSeries {
public:
    explicit TPeriodSeries(int minutes) : minutes_(minutes) {}
    int Minutes() const { return minutes_; }
    int32_t Count() const { return static_cast<int32_t>(bars_.size()); }
    // index 0 = newest; caller checks the range.
    const TBar& At(int32_t index) const { return bars_[bars_.size() - 1 - static_cast<size_t>(index)]; }
    const std::vector<TBar>& OldestFirst() const { return bars_; }
    // Newest bar whose open time is at or before seekTime; -1 when none. O(log n).
    int32_t BarAt(double seekTime) const;

    void Clear() { bars_.clear(); }
    // Adds a new base bar (possibly partial) into the series.
    void AddBase(const TBar& base);
    // The newest base bar grew: replaces its contribution to the newest bar.
    void UpdateLastBase(const TBar& base);

private:
    int minutes_;
    std::vector<TBar> bars_;
    // Newest bar's aggregate without the newest base bar.
    TBar withoutLast_{};
    bool lastHasEarlier_ = false;
};

class TMarket {
public:
    TMarket() = default;
    TMarket(std::vector<TBar> baseBars, int basePeriod);

    int BasePeriod() const { return basePeriod_; }
    const std::vector<TBar>& BaseBars() const { return base_; }
    int32_t VisibleBaseCount() const { return visible_; }
    // Series of a period; null when the period is finer than the base period
    // or is not one a host offers.
    const TPeriodSeries* Series(int minutes) const;
    std::vector<int> Periods() const;

    // Shows only the first n base bars, all complete.
    void ShowFirst(int32_t n);
    // Shows one more base bar, in the (partial) state given.
    void AppendBase(const TBar& partial);
    // Changes the state of the newest shown base bar (a tick).
    void UpdateNewestBase(const TBar& partial);
    // A history correction: base bar k places before the newest shown one
    // (k >= 1) takes the prices of revised, keeping its time, and every
    // period is aggregated again; the newest bar keeps its forming state.
    void ReviseBase(int32_t k, const TBar& revised);

private:
    void Rebuild();
    std::vector<TBar> base_;
    // The newest shown base bar as it stands (partial during a replay).
    TBar newest_{};
    int basePeriod_ = 1;
    int32_t visible_ = 0;
    std::map<int, TPeriodSeries> series_;
};

// Ticks through which a base bar forms: open first, then the nearer extreme,
// the other extreme, and the close; volume grows to the bar's own. The last
// tick equals the bar.
std::vector<TBar> TicksOf(const TBar& bar, int ticks);

}  // namespace standin
