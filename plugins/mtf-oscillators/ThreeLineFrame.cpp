/*
 * Runs what three-line oscillators share: ThreeLineInit registers lines, buffers and settings from
 * a member description, and ThreeLineCalculate computes one bar per call. Each bar gets three
 * values from the member's callback, then its levels, then the divergence step on the first line.
 * The member, buffers, pass and line history are file-level state, so one member is served at a
 * time and Init must come first.
 */
#include "ThreeLineFrame.h"

#include <vector>

#include "FiniteOrBlank.h"

namespace {
const TThreeLineMember* Member = nullptr;
std::vector<TIndexBuffer*> Buffers;
// Lives across calls, since Enter compares each index and bar count with the previous call's to
// tell whether the pass continues.
TCalculatePass Pass;
TLineHistory ShortLine;

const char* const kPeriodNames[3] = {"Short period", "Mid period", "Long period"};
const char* const kTimeframeNames[3] = {"Short timeframe", "Mid timeframe", "Long timeframe"};

void DeclareBounded(const char* name, TSettingKind kind, void* variable, const TBounds& bounds) {
    DeclareSetting(name, kind, variable);
    if (bounds.Present) SetSettingBounds(name, bounds.Min, bounds.Max);
}
}  // namespace

TIndexBuffer& ThreeLineBuffer(int32_t n) { return *Buffers[static_cast<size_t>(n)]; }

void ThreeLineInit(const TThreeLineMember& m) {
    Member = &m;
    const int32_t lines = static_cast<int32_t>(m.Lines.size());
    SetIndicatorCaption(m.Caption);
    SetIndicatorPane(ipSeparate);
    if (m.Scale.Present) SetScaleBounds(m.Scale.Min, m.Scale.Max);
    if (m.HasGuideLevel) AddGuideLevel(m.GuideLevel, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(lines);
    Buffers.clear();
    // Hidden buffers follow the drawn lines and are bound to none: with 7 lines and 2 hidden
    // buffers, ThreeLineBuffer(7) and ThreeLineBuffer(8) are the hidden ones.
    for (int32_t i = 0; i < lines + m.HiddenBuffers; ++i) Buffers.push_back(NewLineBuffer());
    for (int32_t i = 0; i < lines; ++i) {
        const TThreeLineLook& look = m.Lines[static_cast<size_t>(i)];
        BindLine(i, Buffers[static_cast<size_t>(i)]);
        SetLineLook(i, look.DrawKind, look.PenStyle, look.Width, look.Color);
        if (look.Glyph != 0) SetLineGlyph(i, look.Glyph, 0, 0);
    }
    // A line left out of CaptionOrder gets no caption.
    for (const int32_t line : m.CaptionOrder) SetLineCaption(line, m.Lines[static_cast<size_t>(line)].Caption);

    TThreeLineSettings& s = *m.Settings;
    DeclareSettingGroup(m.PeriodsGroup);
    for (int k = 0; k < 3; ++k) DeclareBounded(kPeriodNames[k], skInteger, &s.Periods[k], m.PeriodBounds);
    DeclareSettingGroup("MTF");
    for (int k = 0; k < 3; ++k) DeclareTimeframeSetting(kTimeframeNames[k], s.Timeframes[k]);
    DeclareSettingGroup("Display");
    for (const TDisplaySetting& d : m.DisplaySettings) DeclareBounded(d.Name, d.Kind, d.Variable, d.Bounds);
    DeclareSetting("Show divergence", skBoolean, &s.ShowDivergence);
    DeclareBounded("Divergence lookback", skInteger, &s.DivergenceLookback, m.LookbackBounds);
}

void ThreeLineCalculate(int32_t index) {
    const TThreeLineMember& m = *Member;
    const TThreeLineSettings& s = *m.Settings;
    // Constructed before the range check, so even a rejected index is recorded in Pass as the
    // previous call.
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    for (int32_t k = 0; k < 3; ++k) {
        const double v = m.LineValue(call, k, index, s.Periods[k], TimeframeMinutes(s.Timeframes[k]));
        ThreeLineBuffer(k).SetValue(index, v);
        // The history must receive the same value as the buffer, because the divergence step reads
        // it in preference to the host.
        if (k == 0) ShortLine.Written(index, call.Bars(), v);
    }
    m.WriteLevels(index);
    TIndexBuffer& bull = ThreeLineBuffer(m.BullMarksLine);
    TIndexBuffer& bear = ThreeLineBuffer(m.BearMarksLine);
    // The step marks bar index + 1, once the newer bar index can confirm its pivot, so the current
    // bar starts blank.
    bull.SetValue(index, BlankValue);
    bear.SetValue(index, BlankValue);
    TDivergenceGates gates;
    if (m.Gates) m.Gates(gates);
    const TLineTimeframe shortTimeframe{call, EffectiveTimeframe(call, TimeframeMinutes(s.Timeframes[0]))};
    MarkDivergence(ThreeLineBuffer(0), shortTimeframe, bull, bear, index, s.ShowDivergence != 0,
                   s.DivergenceLookback, m.Gates ? &gates : nullptr, &ShortLine);
}

// Steps a TF value onto the chart: with H1 on an M15 chart, up to four chart bars resolve to the
// same s and so ask for the same value.
double TFBarLine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes, TTFBarValue Value) {
    const int32_t TF = EffectiveTimeframe(Call, Minutes);
    const int32_t s = TFBarOfChartBar(Call, TF, index);
    if (s < 0) return BlankValue;
    return Value(Call, Line, TF, s, Period);
}

// Needs a member with at least seven buffers, as 5 and 6 are fixed here.
void WriteLevelPair(int32_t index, double Overbought, double Oversold) {
    ThreeLineBuffer(5).SetValue(index, FiniteOrBlank(Overbought));
    ThreeLineBuffer(6).SetValue(index, FiniteOrBlank(Oversold));
}
