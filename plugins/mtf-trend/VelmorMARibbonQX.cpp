// A ribbon of eight moving averages of the chosen timeframe's closes, with
// periods from a start period in equal steps: close-seeded exponential
// averages, or simple means.
#include <cstdint>
#include <string>

#include "CloseSeededEMA.h"
#include "ClosedTFBars.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "SteppedLines.h"

namespace {

enum TRibbonMAType : int32_t { rmEMA = 0, rmSMA = 1 };

int32_t StartPeriod = 10;
int32_t PeriodStep = 10;
int32_t MAType = rmEMA;
TTimeframeChoice Timeframe = tfChart;

const TColor RibbonColors[8] = {0xFF6000, 0xE07000, 0xC08000, 0xA08060, 0x6080C0, 0x4070E0, 0x2040E0, 0x0000D0};

TSteppedLines<8> Lines{bpClose};
TClosedTFBars ClosedBars;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

bool IsSimple() { return MAType == rmSMA; }

// Line k's period, in 64 bits: a start and step beyond the dialog's bounds
// would overflow 32.
int64_t LinePeriod(size_t k) { return StartPeriod + static_cast<int64_t>(k) * PeriodStep; }

// Closes of TF bars from TFBar back, summed newest first as far as a line
// asks: a shorter line's sum is the first part of a longer line's.
class TNewestFirstSum {
public:
    explicit TNewestFirstSum(int32_t TFBar) : s_(TFBar) {}
    double Through(int64_t Period) {
        for (; terms_ < Period; ++terms_) sum_ += ClosedBars.Price(tpClose, static_cast<int32_t>(s_ + terms_));
        return sum_;
    }

private:
    int32_t s_;
    int64_t terms_ = 0;
    double sum_ = 0;
};

// The mean close of the Period TF bars from TFBar back; blank when the
// series holds fewer. Lines ask in order of growing period.
double CalcTFSMA(TNewestFirstSum& Sum, int32_t TFBar, int64_t Period, int32_t TFBarCount) {
    if (TFBar + Period > TFBarCount) return BlankValue;
    return Sum.Through(Period) / static_cast<double>(Period);
}

TSteppedLines<8>::TValues LinesOfTFBar(const TSteppedLines<8>::TTFBar& bar) {
    auto values = Lines.Blanks();
    if (IsSimple()) {
        ClosedBars.Use(bar.Call, bar.TF, bar.SeriesBars);
        TNewestFirstSum sum(bar.s);
        for (size_t k = 0; k < 8; ++k) values[k] = CalcTFSMA(sum, bar.s, LinePeriod(k), bar.SeriesBars);
    } else {
        const auto prev = Lines.Previous(bar);
        for (size_t k = 0; k < 8; ++k) values[k] = CloseSeededEMA(bar.Close, prev[k], LinePeriod(k));
    }
    return values;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor MA Ribbon (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(8);
    for (int32_t k = 0; k < 8; ++k) {
        TIndexBuffer* buffer = NewLineBuffer();
        Lines.Buffers[static_cast<size_t>(k)] = buffer;
        BindLine(k, buffer);
        SetLineLook(k, ldLine, lpSolid, 1, RibbonColors[k]);
        SetLineCaption(k, "MA " + std::to_string(k + 1));
    }

    DeclareSettingGroup("MA Ribbon");
    DeclareSetting("Start period", skInteger, &StartPeriod);
    SetSettingBounds("Start period", 1, 1000);
    DeclareSetting("Period step", skInteger, &PeriodStep);
    SetSettingBounds("Period step", 0, 1000);
    DeclareChoiceSetting("MA type", MAType, {"EMA", "SMA"}, rmEMA);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
}

void Plugin::Calculate(int32_t index) {
    // The gate keeps every period at 1 or more and growing from line to line.
    if (StartPeriod < 1 || PeriodStep < 0) return Lines.Blank(index);
    const double settings[3] = {static_cast<double>(StartPeriod), static_cast<double>(PeriodStep),
                                IsSimple() ? 1.0 : 0.0};
    Lines.Calculate(index, TimeframeOptionMinutes(), settings, LinesOfTFBar);
}

void Plugin::OnParamsChange() {}
