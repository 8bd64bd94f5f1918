// Market structure: swing highs and lows over a window of bars, the last of
// each as a step line, and the first close beyond each marked as a break of
// structure (with the trend) or a change of character (against it, or with no
// trend yet). The running state lives in hidden buffers, read back from the
// bar before.
#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"
#include "SwingPoints.h"

namespace {

// Each value is both the line number given to BindLine and the index into Lines and kLines, so
// inserting or moving one means moving its row in kLines too. StructureLineCount stays last
// because it sizes both arrays.
enum TStructureLine : int32_t {
    SwingHighLine,
    SwingLowLine,
    BoSUpLine,
    BoSDownLine,
    CHoCHUpLine,
    CHoCHDownLine,
    LastSwingHighLine,
    LastSwingLowLine,
    StructureLineCount
};

struct TLineLook {
    TLineDrawKind DrawKind;
    int32_t Width;
    TColor Color;
    int32_t Glyph;  // 0: a plain line without glyph
    const char* Caption;
};

// Rows are matched to TStructureLine by position alone; a swapped row would give a line another
// line's look and caption.
const TLineLook kLines[StructureLineCount] = {
    {ldGlyph, 2, 0x808080, gcDotMark, "Swing High"},
    {ldGlyph, 2, 0x808080, gcDotMark, "Swing Low"},
    {ldGlyph, 2, 0x0080C0, gcArrowUp, "BoS up"},
    {ldGlyph, 2, 0x0080C0, gcArrowDown, "BoS down"},
    {ldGlyph, 3, 0xC000C0, gcArrowUp, "CHoCH up"},
    {ldGlyph, 3, 0xC000C0, gcArrowDown, "CHoCH down"},
    {ldLine, 1, 0x0000C0, 0, "Last swing high"},
    {ldLine, 1, 0xC07000, 0, "Last swing low"},
};

// The state after a bar, one hidden buffer per field.
struct TStructureState {
    // BlankValue means no swing of this kind has been confirmed yet, which MarkBreaks checks
    // before comparing prices.
    double LastHigh = BlankValue;
    double LastLow = BlankValue;
    // 1 after an upward break, -1 after a downward one, 0 before the first. Buffers hold doubles,
    // so this and the two flags are compared against 0.5 rather than for equality.
    double Trend = 0.0;
    // 1 once a close has passed LastHigh, so each level is marked at most once; a newly confirmed
    // swing high sets it back to 0.
    double HighBroken = 0.0;
    double LowBroken = 0.0;
};

struct TStateBuffers {
    TIndexBuffer* LastHigh;
    TIndexBuffer* LastLow;
    TIndexBuffer* Trend;
    TIndexBuffer* HighBroken;
    TIndexBuffer* LowBroken;
};

TIndexBuffer* Lines[StructureLineCount] = {};
TStateBuffers State = {};

int32_t SwingPeriod = 5;
TBooleanSetting ShowSwingDots = 1;
TBooleanSetting ShowSwingLines = 1;
TBooleanSetting ShowBoS = 1;
TBooleanSetting ShowCHoCH = 1;

// A cell still blank reads as no trend or not broken. The two price fields skip this, since blank
// already has a meaning there.
double ZeroWhenBlank(double v) { return v == BlankValue ? 0.0 : v; }

TStructureState LoadState(int32_t index) {
    TStructureState s;
    s.LastHigh = State.LastHigh->GetValue(index);
    s.LastLow = State.LastLow->GetValue(index);
    s.Trend = ZeroWhenBlank(State.Trend->GetValue(index));
    s.HighBroken = ZeroWhenBlank(State.HighBroken->GetValue(index));
    s.LowBroken = ZeroWhenBlank(State.LowBroken->GetValue(index));
    return s;
}

void StoreState(int32_t index, const TStructureState& s) {
    State.LastHigh->SetValue(index, s.LastHigh);
    State.LastLow->SetValue(index, s.LastLow);
    State.Trend->SetValue(index, s.Trend);
    State.HighBroken->SetValue(index, s.HighBroken);
    State.LowBroken->SetValue(index, s.LowBroken);
}

// The swing whose right-hand window ends at this bar.
void ConfirmSwing(int32_t index, int32_t N, int32_t n, TStructureState& s) {
    // With index 10 and N 5 the bar tested is 15, so a swing becomes known N bars after it forms.
    // The sum is 64-bit so that it cannot overflow before the check against n.
    const int64_t swing = static_cast<int64_t>(index) + N;
    if (swing >= n) return;
    const auto bar = static_cast<int32_t>(swing);
    Lines[SwingHighLine]->SetValue(bar, BlankValue);
    Lines[SwingLowLine]->SetValue(bar, BlankValue);
    // A bar that passes both tests counts as a high only, and LastLow stays as it was.
    if (IsSwingHigh(bar, N)) {
        s.LastHigh = HighAt(bar);
        s.HighBroken = 0.0;
        if (ShowSwingDots) Lines[SwingHighLine]->SetValue(bar, s.LastHigh);
    } else if (IsSwingLow(bar, N)) {
        s.LastLow = LowAt(bar);
        s.LowBroken = 0.0;
        if (ShowSwingDots) Lines[SwingLowLine]->SetValue(bar, s.LastLow);
    }
}

// Trace: with Trend 0 and LastHigh 1.2000, a close at 1.2010 marks CHoCH up and sets Trend and
// HighBroken to 1. A following close at 1.2020 marks nothing. Once a swing high at 1.2050 is
// confirmed the flag clears, and a close at 1.2060 marks BoS up.
void MarkBreaks(int32_t index, TStructureState& s) {
    if (s.LastHigh == BlankValue && s.LastLow == BlankValue) return;
    const double high = HighAt(index);
    const double low = LowAt(index);
    const double close = CloseAt(index);
    // Marks stand half the bar's range away from it: for high 110 and low 100, an up mark goes to
    // 95 and a down mark to 115.
    const double half = (high - low) * 0.5;
    if (s.LastHigh != BlankValue && s.HighBroken < 0.5 && close > s.LastHigh) {
        if (s.Trend > 0.5) {
            if (ShowBoS) Lines[BoSUpLine]->SetValue(index, low - half);
        } else if (ShowCHoCH) {
            Lines[CHoCHUpLine]->SetValue(index, low - half);
        }
        // Trend and flag change even when the mark is hidden, so the show settings never alter how
        // later breaks are classified.
        s.Trend = 1.0;
        s.HighBroken = 1.0;
    }
    if (s.LastLow != BlankValue && s.LowBroken < 0.5 && close < s.LastLow) {
        if (s.Trend < -0.5) {
            if (ShowBoS) Lines[BoSDownLine]->SetValue(index, high + half);
        } else if (ShowCHoCH) {
            Lines[CHoCHDownLine]->SetValue(index, high + half);
        }
        s.Trend = -1.0;
        s.LowBroken = 1.0;
    }
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Structure (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(StructureLineCount);
    // Only these buffers are bound to lines below; the state buffers never are, which keeps them
    // off the chart.
    for (auto& line : Lines) line = NewLineBuffer();
    State.LastHigh = NewLineBuffer();
    State.LastLow = NewLineBuffer();
    State.Trend = NewLineBuffer();
    State.HighBroken = NewLineBuffer();
    State.LowBroken = NewLineBuffer();
    for (int32_t line = 0; line < StructureLineCount; ++line) {
        const TLineLook& look = kLines[line];
        BindLine(line, Lines[line]);
        SetLineLook(line, look.DrawKind, lpSolid, look.Width, look.Color);
        if (look.Glyph) SetLineGlyph(line, static_cast<TGlyphCode>(look.Glyph), 0, 0);
    }
    for (int32_t line = 0; line < StructureLineCount; ++line) SetLineCaption(line, kLines[line].Caption);
    DeclareSettingGroup("Structure");
    DeclareSetting("Swing period", skInteger, &SwingPeriod);
    SetSettingBounds("Swing period", 1, 200);
    DeclareSetting("Show swing dots", skBoolean, &ShowSwingDots);
    DeclareSetting("Show swing lines", skBoolean, &ShowSwingLines);
    DeclareSetting("Show BoS", skBoolean, &ShowBoS);
    DeclareSetting("Show CHoCH", skBoolean, &ShowCHoCH);
}

void Plugin::Calculate(int32_t index) {
    const int32_t N = SwingPeriod;
    const int32_t n = BarCount();
    for (TStructureLine line : {BoSUpLine, BoSDownLine, CHoCHUpLine, CHoCHDownLine, LastSwingHighLine,
                                LastSwingLowLine, SwingHighLine, SwingLowLine})
        Lines[line]->SetValue(index, BlankValue);
    if (N < 1) return;

    TStructureState s;
    // State is read from the older bar and written to this one, so bars must be computed from
    // oldest to newest, and computing one again starts from the same state. The oldest bar starts
    // from the defaults.
    if (static_cast<int64_t>(index) + 1 < n) s = LoadState(index + 1);

    if (index == 0) {
        // The forming bar confirms nothing and breaks nothing; no dot may
        // stand where the window would reach it.
        for (int64_t bar = 0; bar <= N && bar < n; ++bar) {
            Lines[SwingHighLine]->SetValue(static_cast<int32_t>(bar), BlankValue);
            Lines[SwingLowLine]->SetValue(static_cast<int32_t>(bar), BlankValue);
        }
    } else {
        // Confirming comes first, so the close is tested against the level just confirmed, not the
        // one it replaces.
        ConfirmSwing(index, N, n, s);
        MarkBreaks(index, s);
    }

    StoreState(index, s);
    if (ShowSwingLines) {
        Lines[LastSwingHighLine]->SetValue(index, s.LastHigh);
        Lines[LastSwingLowLine]->SetValue(index, s.LastLow);
    }
}

void Plugin::OnParamsChange() {}
