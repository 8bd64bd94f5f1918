// The three-line oscillator frame: a short, a mid and a long line, each with
// its own period and timeframe, level lines, and divergence marks on the
// short line. A member plug-in describes its lines, levels and settings and
// supplies the line routine, the level writer and its gates; the frame does
// the registration and the shape of Calculate.
#pragma once

#include <cstdint>
#include <span>

#include "Divergence.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"

// The settings every member has; the member defines the variable with its
// period defaults, so the defaults hold from load time.
struct TThreeLineSettings {
    int32_t Periods[3];
    TTimeframeChoice Timeframes[3] = {tfChart, tfChart, tfChart};
    TBooleanSetting ShowDivergence = 1;
    int32_t DivergenceLookback = 20;
};

struct TThreeLineLook {
    const char* Caption;  // null: no caption
    TLineDrawKind DrawKind;
    TLinePenStyle PenStyle;
    int32_t Width;
    TColor Color;
    TGlyphCode Glyph;  // 0: none
};

// The looks of the short, mid and long line (Line 0 to 2), and of the
// divergence marks, that every member gives them.
constexpr TThreeLineLook OscillatorLineLook(int32_t Line, const char* Caption) {
    constexpr TColor kColors[3] = {0xFF901E, 0x0080F0, 0x0000FF};
    return {Caption, ldLine, lpSolid, 2, kColors[Line], TGlyphCode(0)};
}
inline constexpr TThreeLineLook kBullMarksLook{"Bull divergence", ldGlyph, lpSolid, 2, 0x00A000, gcArrowUp};
inline constexpr TThreeLineLook kBearMarksLook{"Bear divergence", ldGlyph, lpSolid, 2, 0x0000FF, gcArrowDown};

struct TBounds {
    bool Present = false;
    double Min = 0, Max = 0;
};

// A member's own setting of the "Display" group, registered before the
// divergence pair.
struct TDisplaySetting {
    const char* Name;
    TSettingKind Kind;
    void* Variable;
    TBounds Bounds;
};

struct TThreeLineMember {
    const char* Caption;
    TBounds Scale;
    bool HasGuideLevel;
    double GuideLevel;
    std::span<const TThreeLineLook> Lines;  // every output line, in line order
    std::span<const int32_t> CaptionOrder;  // lines in the order their captions are set
    int32_t BullMarksLine;
    int32_t BearMarksLine;
    int32_t HiddenBuffers;  // state buffers made after the line buffers
    const char* PeriodsGroup;
    TBounds PeriodBounds;
    std::span<const TDisplaySetting> DisplaySettings;
    TBounds LookbackBounds;
    TThreeLineSettings* Settings;
    // Value of line 0 (short), 1 (mid) or 2 (long) at chart bar index, or BlankValue.
    double (*LineValue)(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes);
    void (*WriteLevels)(int32_t index);
    // Fills the gates from the settings' current values; null: no gates.
    void (*Gates)(TDivergenceGates& Gates);
};

void ThreeLineInit(const TThreeLineMember& Member);
void ThreeLineCalculate(int32_t index);
// Buffer n: the line buffers in line order, then the hidden ones.
TIndexBuffer& ThreeLineBuffer(int32_t n);

// A line without running state: the value of TF bar s of the line's
// effective timeframe, the one that holds chart bar index. Line (0 to 2)
// lets the value keep what it caches per line.
using TTFBarValue = double (*)(TMtfCall& Call, int32_t Line, int32_t TF, int32_t s, int32_t Period);
double TFBarLine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes, TTFBarValue Value);

// The lines and settings of a member with an overbought and oversold pair:
// its three lines, the divergence marks at 3 and 4, the level lines at 5 and
// 6, and the two levels as its "Display" settings.
struct TLevelPairLines {
    TThreeLineLook Lines[7];
    TDisplaySetting Display[2];
};
inline constexpr int32_t kLevelPairCaptionOrder[] = {5, 6, 0, 1, 2, 3, 4};

constexpr TLevelPairLines LevelPairLines(const char* Short, const char* Mid, const char* Long, double& Overbought,
                                         double& Oversold) {
    return {{
                OscillatorLineLook(0, Short),
                OscillatorLineLook(1, Mid),
                OscillatorLineLook(2, Long),
                kBullMarksLook,
                kBearMarksLook,
                {"Overbought", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
                {"Oversold", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
            },
            {
                {"Overbought level", skDouble, &Overbought, {}},
                {"Oversold level", skDouble, &Oversold, {}},
            }};
}

// Overbought and oversold lines at 5 and 6.
void WriteLevelPair(int32_t index, double Overbought, double Oversold);
