// The built-in sample: a minute-by-minute price path in UTC, grouped into bars
// stamped in the data's own clock.
#include "SampleData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DateTime.h"

namespace standin {

namespace {

constexpr int64_t kDay = 1440;

// Division that rounds down, where / cuts toward zero: -1 by 1440 gives -1, not 0. Without this,
// minutes before the date origin would land in the wrong day or bucket.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int WeekdayOfDay(int64_t day) {  // 0 = Sunday
    // Day 1 gives 7 % 7 = 0, a Sunday, and day 4 gives 3, a Wednesday. For days far enough before
    // the origin % is negative, hence the 7 added below.
    const int64_t w = (day + 6) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// xorshift64*, seeded through splitmix64: the same numbers everywhere, unlike
// the standard distributions.
class TRandom {
public:
    explicit TRandom(uint64_t seed) {
        uint64_t z = seed + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // An xorshift state of zero would stay zero for good; setting the lowest bit rules it out.
        state_ = (z ^ (z >> 31)) | 1;
    }
    double Uniform() {  // [0, 1), 53 bits
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        // Keeps the top 53 bits of the product, so the result is at most 1 - 2^-53 and never 1.
        return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
    }
    // Near-normal, mean 0, variance 1: the sum of four uniforms, rescaled.
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0); }

private:
    uint64_t state_;
};

// Prices as whole steps; a step of 1/n turns into the double nearest the decimal.
class TPriceGrid {
public:
    explicit TPriceGrid(double step) : step_(step > 0 && std::isfinite(step) ? step : 0.00001) {
        // A step of 0.00001 gives 100000 and a step of 0.25 gives 4. A step of 0.03 rounds to 33,
        // and 33 * 0.03 = 0.99 is too far from 1, so inverse_ stays 0 and Price multiplies
        // instead.
        const double inverse = std::floor(1.0 / step_ + 0.5);
        if (inverse >= 1 && std::fabs(inverse * step_ - 1.0) < 1e-9) inverse_ = inverse;
    }
    int64_t Steps(double price) const { return static_cast<int64_t>(std::floor(price / step_ + 0.5)); }
    double Price(int64_t steps) const {
        // Dividing two whole numbers rounds only once, so 108500 / 100000 is the very double that
        // 1.085 reads as; multiplying by an inexact step could miss it.
        return inverse_ > 0 ? static_cast<double>(steps) / inverse_ : static_cast<double>(steps) * step_;
    }

private:
    double step_;
    double inverse_ = 0;
};

struct TSession {
    double Volatility;  // times the base one-minute move
    double Ticks;       // typical tick volume of a minute
};

// The first bound that fits wins, so hour 7 is already London. These hours stay fixed in UTC all
// year, unlike those of ForexOpen.
TSession SessionAt(int utcHour) {
    if (utcHour < 7) return {0.6, 20};     // Tokyo
    if (utcHour < 12) return {1.1, 60};    // London
    if (utcHour < 16) return {1.6, 100};   // London and New York
    if (utcHour < 21) return {0.9, 40};    // New York afternoon
    return {0.35, 8};                      // rollover
}

// Sunday 17:00 to Friday 17:00 New York time.
bool ForexOpen(int64_t utcMinute) {
    // Judged on the New York clock, so the opening minute in UTC follows daylight saving:
    // 2024-03-03 22:00 UTC is Sunday 17:00 there, and open.
    const int64_t ny = utcMinute + ZoneOffsetMinutes(TDataTimeZone::NewYork, utcMinute);
    const int64_t day = FloorDiv(ny, kDay);
    const int64_t time = ny - day * kDay;
    const int weekday = WeekdayOfDay(day);
    return (weekday == 0 && time >= 17 * 60) || (weekday >= 1 && weekday <= 4) || (weekday == 5 && time < 17 * 60);
}

int64_t LocalOf(TDataTimeZone zone, int64_t utcMinute) { return utcMinute + ZoneOffsetMinutes(zone, utcMinute); }

int64_t FirstWednesdayTen(int64_t from) {
    for (int64_t day = FloorDiv(from, kDay);; ++day)
        if (WeekdayOfDay(day) == 3 && day * kDay + 10 * 60 >= from) return day * kDay + 10 * 60;
}

// The second week's Monday as a day of the data's own clock.
int64_t HolidayDay(TDataTimeZone zone, int64_t from) {
    // Looks for the first shut minute after an open one. Starting at from + 1 lets the first test
    // see from itself.
    int64_t close = from + 1;
    while (!(ForexOpen(close - 1) && !ForexOpen(close))) ++close;
    // The close may already fall on Saturday in this zone: 2024-03-08 22:00 UTC is midnight on the
    // broker clock. From Friday or Saturday alike, the loop below reaches Monday 2024-03-11.
    int64_t day = FloorDiv(LocalOf(zone, close), kDay);
    while (WeekdayOfDay(day) != 1) ++day;
    return day;
}

// One minute of the path, in price steps.
class TPricePath {
public:
    TPricePath(uint32_t seed, int64_t startSteps) : random_(seed), close_(std::max<int64_t>(startSteps, 1)) {}

    // At 108500 steps Base() is 6.51, so a typical gap is about 39 steps. The next Minute opens at
    // the moved price.
    void Gap() { close_ = Floor(close_ + Round(random_.Normal() * 6.0 * Base())); }

    // The price fields of the result hold steps, not prices, and Time is not set; TBarGrouper
    // supplies both. Each call moves the path and the generator on, so one call more or less
    // changes all later bars.
    TBar Minute(int utcHour) {
        const TSession session = SessionAt(utcHour);
        const double base = Base();
        // The trend fades by 0.2 percent a minute, half of it gone after about 346 minutes, while
        // small random pushes renew it.
        drift_ = drift_ * 0.998 + 0.004 * random_.Normal();
        const double sigma = base * session.Volatility;
        const int64_t open = close_;
        const int64_t close = Floor(open + Round(drift_ * base + sigma * random_.Normal()));
        // The part added is never negative, so high and low always enclose open and close.
        const int64_t high = std::max(open, close) + Round(std::fabs(random_.Normal()) * sigma * 0.6);
        const int64_t low = Floor(std::min(open, close) - Round(std::fabs(random_.Normal()) * sigma * 0.6));
        const double move = static_cast<double>(close > open ? close - open : open - close);
        // A move as large as sigma adds 30 percent to the ticks. The lower bound of 1 keeps a tiny
        // sigma from blowing up the ratio.
        const double busy = 1.0 + 0.3 * move / std::max(sigma, 1.0);
        const double ticks = session.Ticks * (0.6 + 0.8 * random_.Uniform()) * busy;
        close_ = close;
        TBar bar;
        bar.Open = static_cast<double>(open);
        bar.High = static_cast<double>(high);
        bar.Low = static_cast<double>(low);
        bar.Close = static_cast<double>(close);
        bar.Volume = 1.0 + std::floor(ticks);
        return bar;
    }

private:
    // A typical one-minute move: about 0.65 pip at 1.085.
    double Base() const { return static_cast<double>(close_) * 6e-5; }
    static int64_t Round(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }
    // A lower bound, not rounding: at 0 steps Base() would be 0 as well and the price could not
    // move again.
    static int64_t Floor(int64_t steps) { return std::max<int64_t>(steps, 1); }

    TRandom random_;
    int64_t close_;
    double drift_ = 0;  // in base moves per minute
};

// Minutes grouped into bars of the data's clock.
class TBarGrouper {
public:
    // Only a reference to the grid is kept, so the grid must outlive the grouper.
    TBarGrouper(int period, const TPriceGrid& grid) : period_(period), grid_(grid) {}

    void Add(int64_t localMinute, const TBar& minute) {
        if (localMinute <= last_) return;  // a clock falling back repeats an hour
        last_ = localMinute;
        // With a period of 15, local minute 607 falls in bucket 600.
        const int64_t bucket = FloorDiv(localMinute, period_) * period_;
        // bucket_ starts at 0, which is a possible bucket too, so the empty test is what makes the
        // first minute open a bar.
        if (!bars_.empty() && bucket == bucket_) {
            TBar& bar = bars_.back();
            bar.High = std::max(bar.High, grid_.Price(static_cast<int64_t>(minute.High)));
            bar.Low = std::min(bar.Low, grid_.Price(static_cast<int64_t>(minute.Low)));
            bar.Close = grid_.Price(static_cast<int64_t>(minute.Close));
            bar.Volume += minute.Volume;
            return;
        }
        bucket_ = bucket;
        TBar bar;
        bar.Time = FromMinutes(bucket);
        bar.Open = grid_.Price(static_cast<int64_t>(minute.Open));
        bar.High = grid_.Price(static_cast<int64_t>(minute.High));
        bar.Low = grid_.Price(static_cast<int64_t>(minute.Low));
        bar.Close = grid_.Price(static_cast<int64_t>(minute.Close));
        bar.Volume = minute.Volume;
        bars_.push_back(bar);
    }
    std::vector<TBar> Take() { return std::move(bars_); }

private:
    int period_;
    const TPriceGrid& grid_;
    std::vector<TBar> bars_;
    int64_t bucket_ = 0;
    int64_t last_ = std::numeric_limits<int64_t>::min();
};

}  // namespace

std::vector<TBar> GenerateSample(const TSampleOptions& options) {
    // With 0 weeks the counter in the loop, raised before it is compared, would never match and a
    // forex run would not end.
    if (options.Weeks <= 0) return {};
    const int period = std::clamp(options.PeriodMinutes, 1, 1440);
    const int64_t start =
        options.StartUTC == 0 ? MinutesOf(EncodeDateTime(2024, 3, 3, 22, 0)) : MinutesOf(options.StartUTC);
    const TPriceGrid grid(options.PriceStep);
    TPricePath path(options.Seed, grid.Steps(options.StartPrice));
    TBarGrouper grouper(period, grid);

    const int64_t outageFrom = options.OutageMinutes > 0 ? FirstWednesdayTen(start) : 0;
    const int64_t outageTo = outageFrom + std::max(options.OutageMinutes, 0);
    // No day has this number, so without a holiday the test in the loop never matches.
    const int64_t holiday = options.Holiday ? HolidayDay(options.Zone, start) : std::numeric_limits<int64_t>::min();
    const int64_t continuousEnd = start + static_cast<int64_t>(options.Weeks) * 7 * kDay;

    int weeksDone = 0;
    bool wasOpen = false, shut = false, started = false;
    for (int64_t m = start;; ++m) {
        if (options.Continuous) {
            if (m >= continuousEnd) break;
        } else {
            const bool open = ForexOpen(m);
            // Only a change from open to shut counts, so a start at a weekend costs no week, while
            // a start in midweek spends one on the rest of that week.
            if (wasOpen && !open && ++weeksDone == options.Weeks) break;
            wasOpen = open;
            if (!open) {
                shut = true;
                continue;
            }
        }
        const int64_t local = LocalOf(options.Zone, m);
        if (FloorDiv(local, kDay) == holiday) {
            shut = true;
            continue;
        }
        // A whole run of shut minutes gives one gap. None comes before the first bar, which opens
        // at the start price.
        if (shut && started) path.Gap();
        shut = false;
        started = true;
        const TBar minute = path.Minute(static_cast<int>((m - FloorDiv(m, kDay) * kDay) / 60));
        // Tested after path.Minute and not before, unlike the holiday, so the price moves on
        // unseen.
        if (m >= outageFrom && m < outageTo) continue;
        grouper.Add(local, minute);
    }
    return grouper.Take();
}

}  // namespace standin
