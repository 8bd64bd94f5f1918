// Tokyo, London and New York sessions: each session's high-low range kept in
// hidden buffers and drawn as a box, and the first close beyond the range
// after the session marked with an arrow at the range's edge.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <string>

#include "CalendarDates.h"
#include "DataUTCOffset.h"
#include "MarketClocks.h"
#include "SessionBoxes.h"
#include "SessionMarkets.h"

TSessionMarket SessionMarkets[SessionMarketCount];
int32_t BoxesPerMarket = 60;
TBooleanSetting FillBoxes = 1;

namespace {

struct TMarketHours {
    TBooleanSetting Enabled;
    int32_t StartHour;
    int32_t EndHour;
};
TMarketHours MarketHours[SessionMarketCount] = {{1, 9, 17}, {1, 8, 16}, {1, 8, 17}};
TBooleanSetting ShowBreakoutArrows = 1;

TIndexBuffer* BreakUpLine = nullptr;
TIndexBuffer* BreakDownLine = nullptr;
// -1 makes the next pass over bar 0 redraw all boxes.
int32_t LastBarCount = -1;

// What a bar's calculation needs of the chart, read once for all markets.
struct TChartBar {
    int32_t Index;
    int32_t Count;
    TDateTime Time;
    double High, Low, Close;
    // Open time of the bar before, read only when a session may continue.
    bool HasPriorTime = false;
    TDateTime PriorTime = 0;
    // Asked only for a market that is on with hours that differ: the
    // detection learns its offset from the bars it is asked about.
    bool HasUTC = false;
    TDateTime UTCTime = 0;

    // Bar Index + 1 must exist; CalcMarketBar tests hasPrior before it calls this.
    TDateTime TimeBefore() {
        if (!HasPriorTime) {
            PriorTime = BarTime(Index + 1);
            HasPriorTime = true;
        }
        return PriorTime;
    }
    TDateTime UTC() {
        if (!HasUTC) {
            UTCTime = BarTimeUTC(Time);
            HasUTC = true;
        }
        return UTCTime;
    }
};

// The defaults describe a bar with no session before it: blank range, flags down. CalcMarketBar
// fills in only what applies.
struct TMarketState {
    double High = BlankValue, Low = BlankValue;
    double BrokeUp = 0, BrokeDown = 0;
    double InSession = 0, StartTime = 0;
};

TMarketClock ClockOf(int32_t Market) {
    switch (Market) {
        case 1:
            return TMarketClock::Tokyo;
        case 2:
            return TMarketClock::London;
        default:
            return TMarketClock::NewYork;
    }
}

int32_t MarketMinuteOfDay(int32_t Market, TDateTime UTC) { return MinuteOfDay(MarketLocalTime(ClockOf(Market), UTC)); }

// The end minute is outside: 9 to 17 gives 540 to 1020, so 16:59 is in and 17:00 is out. A start
// after the end wraps past midnight.
bool InSession(int32_t Minute, int32_t StartMinute, int32_t EndMinute) {
    if (StartMinute == EndMinute) return false;
    if (StartMinute < EndMinute) return StartMinute <= Minute && Minute < EndMinute;
    return Minute >= StartMinute || Minute < EndMinute;
}

// Wraps into 0 to 1439: 24 becomes 0, so hours 17 to 24 run as 1020 to 0, up to midnight; -1
// becomes 1380. The 64-bit product keeps a large stored hour from overflowing.
int32_t HourToMinuteOfDay(int32_t Hour) {
    const int64_t minute = static_cast<int64_t>(Hour) * 60 % 1440;
    return static_cast<int32_t>(minute < 0 ? minute + 1440 : minute);
}

// The bars are judged by SessionMarkets, not by MarketHours, so changed hours have no effect until
// this has run.
void ApplySessionOptions() {
    for (int32_t i = 0; i < SessionMarketCount; ++i) {
        SessionMarkets[i].Enabled = MarketHours[i].Enabled;
        SessionMarkets[i].StartMinute = HourToMinuteOfDay(MarketHours[i].StartHour);
        SessionMarkets[i].EndMinute = HourToMinuteOfDay(MarketHours[i].EndHour);
    }
}

void WriteMarketState(TSessionMarket& m, int32_t index, const TMarketState& s) {
    m.HighBuf->SetValue(index, s.High);
    m.LowBuf->SetValue(index, s.Low);
    m.BrokeUpBuf->SetValue(index, s.BrokeUp);
    m.BrokeDownBuf->SetValue(index, s.BrokeDown);
    m.InSessionBuf->SetValue(index, s.InSession);
    m.StartTimeBuf->SetValue(index, s.StartTime);
}

// Works from the state stored for the next older bar, p, so bars must be calculated from oldest to
// newest. In a session the range grows; after it the range is carried on unchanged and closes are
// tested against it until the next session starts.
void CalcMarketBar(int32_t Market, TChartBar& bar) {
    TSessionMarket& m = SessionMarkets[Market - 1];
    TMarketState s;
    const int32_t index = bar.Index;
    const int32_t p = index + 1;
    const bool hasPrior = p < bar.Count;
    // The blank state is still written, so a market switched off leaves no old range or session
    // flag in its buffers.
    if (m.Enabled == 0 || m.StartMinute == m.EndMinute) {
        WriteMarketState(m, index, s);
        return;
    }
    if (InSession(MarketMinuteOfDay(Market, bar.UTC()), m.StartMinute, m.EndMinute)) {
        // A bar more than half a day after the session's last bar (a
        // weekend) starts a new range.
        const bool continues = hasPrior && m.InSessionBuf->GetValue(p) > 0.5 && bar.Time - bar.TimeBefore() < 0.5;
        // With 1.1050 and 1.1010 stored and a bar of 1.1060 to 1.1030, the range becomes 1.1060 to
        // 1.1010. The start time is copied unchanged, as it names the session's box.
        if (continues) {
            s.High = m.HighBuf->GetValue(p);
            s.Low = m.LowBuf->GetValue(p);
            s.StartTime = m.StartTimeBuf->GetValue(p);
            if (bar.High > s.High) s.High = bar.High;
            if (bar.Low < s.Low) s.Low = bar.Low;
        } else {
            s.High = bar.High;
            s.Low = bar.Low;
            s.StartTime = bar.Time;
        }
        s.InSession = 1;
        WriteMarketState(m, index, s);
        return;
    }
    if (hasPrior) {
        const double hi = m.HighBuf->GetValue(p);
        // Blank means no session has come before this bar, so there is no range to break.
        if (hi != BlankValue) {
            const double lo = m.LowBuf->GetValue(p);
            s.High = hi;
            s.Low = lo;
            // Right after the session both flags start afresh.
            if (m.InSessionBuf->GetValue(p) < 0.5) {
                s.BrokeUp = m.BrokeUpBuf->GetValue(p);
                s.BrokeDown = m.BrokeDownBuf->GetValue(p);
            }
            // The forming bar never carries a mark.
            if (index >= 1) {
                // After a session high of 1.1050, closes of 1.1040, 1.1055 and 1.1060 give one
                // arrow, on the second bar at 1.1050; the third finds BrokeUp already set.
                if (bar.Close > hi) {
                    if (ShowBreakoutArrows != 0 && s.BrokeUp < 0.5) BreakUpLine->SetValue(index, hi);
                    // Raised even when arrows are off, and apart from BrokeDown, so one session
                    // can have a break on each side.
                    s.BrokeUp = 1;
                }
                if (bar.Close < lo) {
                    if (ShowBreakoutArrows != 0 && s.BrokeDown < 0.5) BreakDownLine->SetValue(index, lo);
                    s.BrokeDown = 1;
                }
            }
        }
    }
    WriteMarketState(m, index, s);
}

void DeclareMarketSettings(const char* Group, const char* Name, TMarketHours& hours) {
    const std::string name(Name);
    DeclareSettingGroup(Group);
    DeclareSetting(name + " enabled", skBoolean, &hours.Enabled);
    DeclareSetting(name + " start hour", skInteger, &hours.StartHour);
    SetSettingBounds(name + " start hour", 0, 24);
    DeclareSetting(name + " end hour", skInteger, &hours.EndHour);
    SetSettingBounds(name + " end hour", 0, 24);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Session Range (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(2);
    BreakUpLine = NewLineBuffer();
    BindLine(0, BreakUpLine);
    SetLineLook(0, ldGlyph, lpSolid, 2, 0x00A000);
    SetLineGlyph(0, gcArrowUp, 0, 0);
    BreakDownLine = NewLineBuffer();
    BindLine(1, BreakDownLine);
    SetLineLook(1, ldGlyph, lpSolid, 2, 0x0000FF);
    SetLineGlyph(1, gcArrowDown, 0, 0);
    SetLineCaption(0, "Break Up");
    SetLineCaption(1, "Break Down");
    // These buffers are bound to no line; they carry the state from bar to bar and feed the boxes.
    for (TSessionMarket& m : SessionMarkets) {
        m.HighBuf = NewLineBuffer();
        m.LowBuf = NewLineBuffer();
        m.BrokeUpBuf = NewLineBuffer();
        m.BrokeDownBuf = NewLineBuffer();
        m.InSessionBuf = NewLineBuffer();
        m.StartTimeBuf = NewLineBuffer();
    }
    ApplySessionOptions();
    LastBarCount = -1;

    DeclareMarketSettings("Tokyo (Japan time)", "Tokyo", MarketHours[0]);
    DeclareMarketSettings("London (London time)", "London", MarketHours[1]);
    DeclareMarketSettings("New York (New York time)", "NY", MarketHours[2]);
    DeclareSettingGroup("Common");
    DeclareSetting("Boxes per market", skInteger, &BoxesPerMarket);
    SetSettingBounds("Boxes per market", 1, MaxBoxesPerMarket);
    DeclareSetting("Fill boxes", skBoolean, &FillBoxes);
    DeclareSetting("Show breakout arrows", skBoolean, &ShowBreakoutArrows);
    DeclareDataOffsetSettings("Auto detect data time zone");
}

void Plugin::Calculate(int32_t index) {
    const int32_t count = BarCount();
    if (index < 0 || index >= count) return;
    // Clears an arrow left by an earlier calculation of this bar before CalcMarketBar may set one
    // again.
    BreakUpLine->SetValue(index, BlankValue);
    BreakDownLine->SetValue(index, BlankValue);

    TChartBar bar{index, count, BarTime(index), BarHigh(index), BarLow(index), BarClose(index)};
    // The bar is passed by reference, so the older bar's time and the UTC time read for one market
    // serve the next ones too.
    for (int32_t market = 1; market <= SessionMarketCount; ++market) CalcMarketBar(market, bar);

    // Boxes are drawn only at the newest bar, since they need the older bars' buffers filled; a
    // tick or a single new bar updates at most one box per market.
    if (index != 0) return;
    if (LastBarCount < 0 || count < LastBarCount || count > static_cast<int64_t>(LastBarCount) + 1)
        RedrawSessionBoxes();
    else
        UpdateSessionBoxes();
    LastBarCount = count;
}

// New hours can change every session, so the stored minutes are renewed and the next pass over bar
// 0 redraws all boxes.
void Plugin::OnParamsChange() {
    ForgetDetectedWeek();
    LastBarCount = -1;
    ApplySessionOptions();
}

void Plugin::Done() { DeleteSessionBoxes(); }
