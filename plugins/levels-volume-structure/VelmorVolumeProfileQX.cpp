// Volume by price for the current day or week: up to 60 rows drawn from the
// period's first bar, and at every bar the developing point of control and
// value area of the bars from the period's start up to it.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <algorithm>
#include <cmath>

#include "DayOrWeekStart.h"
#include "NoLevel.h"

namespace {

enum TProfilePeriod : int32_t { pfDay = 0, pfWeek = 1 };

constexpr int32_t MaxRows = 60;
constexpr int32_t BinCount = 8192;
// The bin of the period's first open: room for the price to travel either way.
constexpr int32_t FirstOpenBin = 4096;
// A wider bar puts all of its volume in its middle bin.
constexpr int64_t MaxSpreadBins = 1000;
// Bin numbers are held within this, so that no price, however far off,
// overflows the 64-bit arithmetic on them.
constexpr double FarBin = 2305843009213693952.0;  // 2^61

int32_t Period = pfDay;
int32_t DayStartShift = 0;
double BinSizePips = 2.0;
int32_t ProfileWidth = 60;
double ValueAreaPercent = 70.0;
TBooleanSetting ShowRows = 1;
TBooleanSetting ShowPOC = 1;
TBooleanSetting ShowValueArea = 1;
TBooleanSetting DistributeVolume = 1;

TIndexBuffer* RowBuffers[MaxRows] = {};
TIndexBuffer* PocBuffer = nullptr;
TIndexBuffer* VahBuffer = nullptr;
TIndexBuffer* ValBuffer = nullptr;

// Volume per price bin of the bars from PeriodStartPos to LastAddedPos.
double Bins[BinCount] = {};
int64_t BinBase = 0;
int32_t MinBin = BinCount;
int32_t MaxBin = -1;
int64_t PeriodStartPos = NoLevel<int64_t>;
int32_t LastAddedPos = -1;
int32_t DrawnFrom = -1;
int32_t DrawnTo = -1;
int32_t RowsBarCount = -1;

struct TProfileRows {
    double Volume[MaxRows] = {};
    int32_t RowCount = 0;
    double Largest = 0.0;
    int32_t PocRow = 0;
    int32_t BinsPerRow = 1;
    int32_t Up = 0;    // highest row of the value area
    int32_t Down = 0;  // lowest row of the value area
};

// The bins of the table one bar puts its volume in, each getting Share.
struct TBarShares {
    int32_t First = 0;
    int32_t Last = -1;  // below First: the bar falls outside the table
    double Share = 0.0;
};

double EffectiveVolume(int32_t i) {
    const double v = BarVolume(i);
    return v > 0 ? v : 1.0;
}

double BinSize() {
    const double step = PriceStep();
    const int32_t decimals = PriceDecimals();
    // Five- and three-decimal quotes count a pip as ten steps.
    double size = (decimals == 3 || decimals == 5) ? step * BinSizePips * 10 : step * BinSizePips;
    if (!(size > 0)) size = step;
    if (!(size > 0)) size = 0.0001;
    return size;
}

int64_t TruncatedBin(double price, double bs) {
    double q = std::trunc(price / bs);
    if (!(q > -FarBin)) q = -FarBin;
    if (q > FarBin) q = FarBin;
    return static_cast<int64_t>(q);
}

TBarShares SharesOf(int32_t i, double bs) {
    const double v = EffectiveVolume(i);
    const double high = BarHigh(i);
    const double low = BarLow(i);
    int64_t lo = TruncatedBin(low, bs) - BinBase;
    int64_t hi = TruncatedBin(high, bs) - BinBase;
    if (hi < lo) hi = lo;
    const int64_t n = hi - lo + 1;
    TBarShares shares;
    if (DistributeVolume != 0 && n <= MaxSpreadBins) {
        shares.Share = v / static_cast<double>(n);
    } else {
        lo = hi = TruncatedBin((high + low) / 2, bs) - BinBase;
        shares.Share = v;
    }
    // Shares of bins outside the table are lost.
    if (hi < 0 || lo > BinCount - 1) return shares;
    shares.First = static_cast<int32_t>(std::max<int64_t>(lo, 0));
    shares.Last = static_cast<int32_t>(std::min<int64_t>(hi, BinCount - 1));
    return shares;
}

void AddShares(const TBarShares& shares) {
    if (shares.Last < shares.First) return;
    for (int32_t b = shares.First; b <= shares.Last; ++b) Bins[b] += shares.Share;
    MinBin = std::min(MinBin, shares.First);
    MaxBin = std::max(MaxBin, shares.Last);
}

void AddBarVolume(int32_t i, double bs) { AddShares(SharesOf(i, bs)); }

// The bar being computed goes into the bins for this call only. Taking it
// out restores what it changed, bit for bit: subtracting its shares again
// would leave rounding behind, and a forming bar computed on every tick would
// drift away from a full recalculation.
struct TBarInBins {
    TBarShares Shares;
    int32_t MinBin, MaxBin;
};
double SavedBins[MaxSpreadBins];

TBarInBins AddBarForThisCall(int32_t i, double bs) {
    const TBarInBins added{SharesOf(i, bs), MinBin, MaxBin};
    const TBarShares& shares = added.Shares;
    if (shares.Last >= shares.First) std::copy(Bins + shares.First, Bins + shares.Last + 1, SavedBins);
    AddShares(shares);
    return added;
}

void TakeBarOut(const TBarInBins& added) {
    const TBarShares& shares = added.Shares;
    if (shares.Last >= shares.First)
        std::copy(SavedBins, SavedBins + (shares.Last - shares.First + 1), Bins + shares.First);
    MinBin = added.MinBin;
    MaxBin = added.MaxBin;
}

void ResetBins(int32_t s, double bs) {
    std::fill(Bins, Bins + BinCount, 0.0);
    BinBase = TruncatedBin(BarOpen(s), bs) - FirstOpenBin;
    MinBin = BinCount;
    MaxBin = -1;
}

bool IsPeriodStart(int32_t i, int32_t count) { return OpensDayOrWeek(i, count, Period == pfWeek, DayStartShift); }

int32_t FindPeriodStart(int32_t i, int32_t count) {
    while (!IsPeriodStart(i, count)) ++i;
    return i;
}

TProfileRows BuildProfileRows() {
    TProfileRows p;
    if (MaxBin < MinBin) return p;
    const int32_t span = MaxBin - MinBin + 1;
    const int32_t b = std::max((span + MaxRows - 1) / MaxRows, 1);
    p.BinsPerRow = b;
    p.RowCount = std::min((span + b - 1) / b, MaxRows);
    for (int32_t bin = MinBin; bin <= MaxBin; ++bin)
        p.Volume[std::min((bin - MinBin) / b, p.RowCount - 1)] += Bins[bin];

    double total = 0.0;
    for (int32_t r = 0; r < p.RowCount; ++r) {
        total += p.Volume[r];
        if (p.Volume[r] > p.Largest) {
            p.Largest = p.Volume[r];
            p.PocRow = r;
        }
    }
    if (!(p.Largest > 0)) return p;

    const double target = ValueAreaPercent / 100 * total;
    double acc = p.Volume[p.PocRow];
    int32_t up = p.PocRow, down = p.PocRow;
    while (acc < target) {
        if (up == p.RowCount - 1 && down == 0) break;
        const double above = up < p.RowCount - 1 ? p.Volume[up + 1] : -1.0;
        const double below = down > 0 ? p.Volume[down - 1] : -1.0;
        if (above < 0 && below < 0) break;
        if (above >= below) {
            ++up;
            acc += above;
        } else {
            --down;
            acc += below;
        }
    }
    p.Up = up;
    p.Down = down;
    return p;
}

// Price at a fraction past the lower edge of the bin that lies bins above MinBin.
double PriceAt(int64_t bins, double fraction, double bs) {
    return (static_cast<double>(BinBase + MinBin + bins) + fraction) * bs;
}

double RowMiddle(const TProfileRows& p, int32_t r, double bs) {
    return PriceAt(static_cast<int64_t>(r) * p.BinsPerRow, p.BinsPerRow / 2.0, bs);
}

double RowTop(const TProfileRows& p, int32_t r, double bs) {
    return PriceAt(static_cast<int64_t>(r + 1) * p.BinsPerRow, 0.0, bs);
}

double RowBottom(const TProfileRows& p, int32_t r, double bs) {
    return PriceAt(static_cast<int64_t>(r) * p.BinsPerRow, 0.0, bs);
}

void ClearProfileRows(int32_t count) {
    if (DrawnFrom >= 0) {
        for (int32_t position = DrawnFrom; position <= DrawnTo; ++position) {
            const int64_t i = static_cast<int64_t>(count) - 1 - position;
            if (i < 0 || i > count - 1) continue;
            for (TIndexBuffer* row : RowBuffers) row->SetValue(static_cast<int32_t>(i), BlankValue);
        }
    }
    DrawnFrom = -1;
    DrawnTo = -1;
}

void DrawProfileRows(int32_t s, const TProfileRows& p, double bs, int32_t count) {
    ClearProfileRows(count);
    if (ShowRows == 0 || !(p.Largest > 0)) return;
    const int32_t W = std::min(ProfileWidth, s);
    if (W < 1) return;
    DrawnFrom = count - 1 - s;
    DrawnTo = DrawnFrom + W;
    for (int32_t r = 0; r < p.RowCount; ++r) {
        if (!(p.Volume[r] > 0)) continue;
        const auto len = std::max<int64_t>(static_cast<int64_t>(std::nearbyint(p.Volume[r] / p.Largest * W)), 1);
        const double price = RowMiddle(p, r, bs);
        for (int64_t k = 0; k <= len; ++k) RowBuffers[r]->SetValue(static_cast<int32_t>(s - k), price);
    }
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Volume Profile (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(MaxRows + 3);
    for (int32_t i = 0; i < MaxRows; ++i) {
        RowBuffers[i] = NewLineBuffer();
        BindLine(i, RowBuffers[i]);
        SetLineLook(i, ldLine, lpSolid, 1, 0xC8A070);
    }
    PocBuffer = NewLineBuffer();
    BindLine(MaxRows, PocBuffer);
    SetLineLook(MaxRows, ldLine, lpSolid, 2, 0x0000D0);
    SetLineCaption(MaxRows, "POC");
    VahBuffer = NewLineBuffer();
    BindLine(MaxRows + 1, VahBuffer);
    SetLineLook(MaxRows + 1, ldLine, lpDot, 1, 0xC07000);
    SetLineCaption(MaxRows + 1, "VAH");
    ValBuffer = NewLineBuffer();
    BindLine(MaxRows + 2, ValBuffer);
    SetLineLook(MaxRows + 2, ldLine, lpDot, 1, 0xC07000);
    SetLineCaption(MaxRows + 2, "VAL");
    SetLineCaption(0, "Volume row");

    DeclareSettingGroup("Volume Profile");
    DeclareChoiceSetting("Period", Period, {"Day", "Week"}, pfDay);
    DeclareSetting("Day start shift (hours)", skInteger, &DayStartShift);
    SetSettingBounds("Day start shift (hours)", -23, 23);
    DeclareSetting("Bin size (pips)", skDouble, &BinSizePips);
    SetSettingBounds("Bin size (pips)", 0.1, 1000);
    DeclareSetting("Profile width (bars)", skInteger, &ProfileWidth);
    SetSettingBounds("Profile width (bars)", 1, 2000);
    DeclareSetting("Value area %", skDouble, &ValueAreaPercent);
    SetSettingBounds("Value area %", 1, 100);
    DeclareSetting("Show volume rows", skBoolean, &ShowRows);
    DeclareSetting("Show POC", skBoolean, &ShowPOC);
    DeclareSetting("Show VAH/VAL", skBoolean, &ShowValueArea);
    DeclareSetting("Distribute vol over range", skBoolean, &DistributeVolume);
}

void Plugin::Calculate(int32_t index) {
    const int32_t count = BarCount();
    if (index < 0 || index >= count) return;
    const int32_t pos = count - 1 - index;

    // Inside the drawn span the rows stay as drawn.
    if (DrawnFrom < 0 || pos < DrawnFrom || pos > DrawnTo)
        for (TIndexBuffer* row : RowBuffers) row->SetValue(index, BlankValue);
    PocBuffer->SetValue(index, BlankValue);
    VahBuffer->SetValue(index, BlankValue);
    ValBuffer->SetValue(index, BlankValue);
    if (!(BinSizePips > 0)) return;
    const double bs = BinSize();

    // When the bar before this one was the last computed, in the same
    // period, its period start carries over with no search back to it.
    int32_t s;
    if (IsPeriodStart(index, count))
        s = index;
    else if (PeriodStartPos >= 0 && pos > PeriodStartPos && pos <= static_cast<int64_t>(LastAddedPos) + 2)
        s = static_cast<int32_t>(count - 1 - PeriodStartPos);
    else
        s = FindPeriodStart(index, count);

    // A bar already added is computed again: start over, as a pass from the
    // oldest bar would.
    const int32_t startPos = count - 1 - s;
    if (startPos != PeriodStartPos || pos <= LastAddedPos) {
        PeriodStartPos = startPos;
        ResetBins(s, bs);
        LastAddedPos = startPos - 1;
    }
    for (int32_t p = LastAddedPos + 1; p <= pos - 1; ++p) AddBarVolume(count - 1 - p, bs);
    LastAddedPos = std::max(LastAddedPos, pos - 1);

    const TBarInBins bar = AddBarForThisCall(index, bs);
    const TProfileRows profile = BuildProfileRows();
    if (profile.Largest > 0) {
        if (ShowPOC != 0) PocBuffer->SetValue(index, RowMiddle(profile, profile.PocRow, bs));
        if (ShowValueArea != 0) {
            VahBuffer->SetValue(index, RowTop(profile, profile.Up, bs));
            ValBuffer->SetValue(index, RowBottom(profile, profile.Down, bs));
        }
    }
    if (index == 0 && count != RowsBarCount) {
        DrawProfileRows(s, profile, bs, count);
        RowsBarCount = count;
    }
    TakeBarOut(bar);
}

void Plugin::OnParamsChange() {
    PeriodStartPos = NoLevel<int64_t>;
    LastAddedPos = -1;
    RowsBarCount = -1;
}
