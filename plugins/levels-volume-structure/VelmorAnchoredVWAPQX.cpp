// Volume-weighted average price from an anchor bar (each day, week, session
// or one fixed time) with two pairs of standard-deviation bands. The running
// sums live in hidden buffers that each bar continues from the bar before.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <algorithm>
#include <cmath>

#include "CalendarDates.h"
#include "DayOrWeekStart.h"

namespace {

enum TAnchorMode : int32_t { amDay = 0, amWeek = 1, amSession = 2, amFixedDate = 3 };
enum TVwapPrice : int32_t { vpHLC3 = 0, vpClose = 1, vpOHLC4 = 2 };

// The order is shared: a value here is at once the line number, the place in Buffers and the row
// in LineLooks.
enum TVwapBuffer : int32_t { VwapLine, Upper1Line, Lower1Line, Upper2Line, Lower2Line, LineCount };
// Hidden sums after the lines: weights, price x weight, price x price x weight.
constexpr int32_t SumW = LineCount, SumPW = LineCount + 1, SumP2W = LineCount + 2, BufferCount = LineCount + 3;

int32_t AnchorMode = amDay;
// Zero or less means no date, which leaves every bar blank in fixed-date mode.
TDateTime FixedDateTime = 0.0;
int32_t DayStartShift = 0;
int32_t SessionStartHour = 0;
int32_t SessionStartMinute = 0;
int32_t VwapPrice = vpHLC3;
TBooleanSetting UseVolume = 1;
TBooleanSetting ShowBand1 = 1;
double Band1Multiplier = 1.0;
TBooleanSetting ShowBand2 = 0;
double Band2Multiplier = 2.0;

TIndexBuffer* Buffers[BufferCount] = {};

struct TVwapLineLook {
    const char* Caption;
    TLinePenStyle Pen;
    int32_t Width;
    TColor Color;
};
constexpr TVwapLineLook LineLooks[LineCount] = {
    {"VWAP", lpSolid, 2, 0xA000A0},         {"VWAP upper 1", lpDash, 1, 0xC08000},
    {"VWAP lower 1", lpDash, 1, 0xC08000},  {"VWAP upper 2", lpDot, 1, 0x0080E0},
    {"VWAP lower 2", lpDot, 1, 0x0080E0},
};

double BarWeight(int32_t i) {
    // A bar with no usable volume, NaN included, weighs 1, so the total weight grows with each bar
    // and can be divided by.
    const double w = UseVolume != 0 ? BarVolume(i) : 1.0;
    return w > 0 ? w : 1.0;
}

double BarPrice(int32_t i) {
    // A stored number outside the enum falls to the default and is priced as HLC3.
    switch (VwapPrice) {
        case vpClose:
            return BarClose(i);
        case vpOHLC4:
            return (BarOpen(i) + BarHigh(i) + BarLow(i) + BarClose(i)) / 4;
        default:
            return (BarHigh(i) + BarLow(i) + BarClose(i)) / 3;
    }
}

// Taking the start time off the bar time moves the change of day to the session start. With a
// 09:30 start, a bar at 09:00 lands at 23:30 of the day before and one at 10:00 at 00:30 of its
// own day, so their keys differ.
int64_t SessionKey(int32_t i) {
    // An hour outside the day wraps around: 25 becomes 1 and -1 becomes 23.
    const int32_t h = ((SessionStartHour % 24) + 24) % 24;
    const int32_t m = std::clamp(SessionStartMinute, 0, 59);
    return WholeDays(BarTime(i) - (h * 60 + m) / 1440.0);
}

bool IsAnchorStart(int32_t i, int32_t count) {
    // The oldest bar has no bar before it to continue from, so it starts the sums in every mode.
    // It also guards the reads of i + 1 below.
    if (static_cast<int64_t>(count) <= static_cast<int64_t>(i) + 1) return true;
    switch (AnchorMode) {
        case amSession:
            return SessionKey(i) != SessionKey(i + 1);
        // Just one bar can pass: the first at or after the date whose predecessor lies before it.
        case amFixedDate:
            return BarTime(i + 1) < FixedDateTime && FixedDateTime <= BarTime(i);
        default:
            return OpensDayOrWeek(i, count, AnchorMode == amWeek, DayStartShift);
    }
}

// Blanks the hidden sums along with the lines, so that a bar left early hands nothing on to the
// next one.
void ClearVwapBar(int32_t index) {
    for (TIndexBuffer* buffer : Buffers) buffer->SetValue(index, BlankValue);
}

// A multiplier has no bounds; a band it throws beyond the Double range stays blank.
void WriteBand(int32_t line, int32_t index, double value) {
    if (std::isfinite(value)) Buffers[line]->SetValue(index, value);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Anchored VWAP (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(LineCount);
    for (TIndexBuffer*& buffer : Buffers) buffer = NewLineBuffer();
    // The three buffers past LineCount get no line and serve as storage only.
    for (int32_t line = 0; line < LineCount; ++line) {
        BindLine(line, Buffers[line]);
        SetLineLook(line, ldLine, LineLooks[line].Pen, LineLooks[line].Width, LineLooks[line].Color);
    }
    for (int32_t line = 0; line < LineCount; ++line) SetLineCaption(line, LineLooks[line].Caption);

    DeclareSettingGroup("Anchor");
    DeclareChoiceSetting("Anchor", AnchorMode, {"Day", "Week", "Session start", "Fixed date"}, amDay);
    DeclareSetting("Fixed date and time", skDateTime, &FixedDateTime);
    DeclareSetting("Day start shift (hours)", skInteger, &DayStartShift);
    SetSettingBounds("Day start shift (hours)", -23, 23);
    DeclareSetting("Session start hour", skInteger, &SessionStartHour);
    SetSettingBounds("Session start hour", 0, 23);
    DeclareSetting("Session start minute", skInteger, &SessionStartMinute);
    SetSettingBounds("Session start minute", 0, 59);
    DeclareSettingGroup("VWAP");
    DeclareChoiceSetting("Price", VwapPrice, {"HLC3", "Close", "OHLC4"}, vpHLC3);
    DeclareSetting("Use volume", skBoolean, &UseVolume);
    DeclareSettingGroup("Bands");
    DeclareSetting("Show band 1", skBoolean, &ShowBand1);
    DeclareSetting("Band 1 multiplier", skDouble, &Band1Multiplier);
    DeclareSetting("Show band 2", skBoolean, &ShowBand2);
    DeclareSetting("Band 2 multiplier", skDouble, &Band2Multiplier);
}

// Bar index + 1 must be calculated first, as its sums are the starting point here. The bar's own
// old sums are overwritten and never added to, so the forming bar can be recalculated any number
// of times without counting twice.
void Plugin::Calculate(int32_t index) {
    const int32_t count = BarCount();
    if (index < 0 || index >= count) return;
    ClearVwapBar(index);
    // Written so that a stored NaN is no date, as 0 is (and infinity lies after every bar).
    if (AnchorMode == amFixedDate && (!(FixedDateTime > 0) || BarTime(index) < FixedDateTime)) return;

    const bool start = IsAnchorStart(index, count);
    const double P = BarPrice(index);
    const double w = BarWeight(index);
    // Two bars priced 10 and 12 with weight 1 give W = 2, PW = 22 and P2W = 244. The average is
    // then 11, the variance 122 - 121 = 1, and a multiplier of 1 puts the bands at 12 and 10.
    double W = w, PW = P * w, P2W = P * P * w;
    if (!start) {
        // A blank before restarts the sums here, as an anchor would.
        const double prevW = Buffers[SumW]->GetValue(index + 1);
        // The three sums are written together, so testing one for a blank answers for all.
        if (prevW != BlankValue) {
            W = prevW + w;
            PW = P * w + Buffers[SumPW]->GetValue(index + 1);
            P2W = P * P * w + Buffers[SumP2W]->GetValue(index + 1);
        }
    }
    Buffers[SumW]->SetValue(index, W);
    Buffers[SumPW]->SetValue(index, PW);
    Buffers[SumP2W]->SetValue(index, P2W);
    if (!(W > 0)) return;

    const double vwap = PW / W;
    // Rounding can take the variance of a flat run a hair below zero.
    const double variance = std::max(P2W / W - vwap * vwap, 0.0);
    const double sd = std::sqrt(variance);
    Buffers[VwapLine]->SetValue(index, vwap);
    // A band switched off needs no erasing here, since the bar was cleared at the top.
    if (ShowBand1 != 0) {
        WriteBand(Upper1Line, index, vwap + Band1Multiplier * sd);
        WriteBand(Lower1Line, index, vwap - Band1Multiplier * sd);
    }
    if (ShowBand2 != 0) {
        WriteBand(Upper2Line, index, vwap + Band2Multiplier * sd);
        WriteBand(Lower2Line, index, vwap - Band2Multiplier * sd);
    }
}

// The running state lives in the buffers alone, so there is nothing to reset.
void Plugin::OnParamsChange() {}
