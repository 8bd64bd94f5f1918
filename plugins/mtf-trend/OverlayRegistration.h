// Registration pieces the trend overlays share: line looks from a table of
// lines, their captions, and a period setting.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "IndicatorInterfaceUnit.h"

struct TOverlayLine {
    const char* Caption;
    TLineDrawKind DrawKind;
    TLinePenStyle PenStyle;
    int32_t Width;
    TColor Color;
    TGlyphCode Glyph;  // 0: none
};

// SetLineLook, and for a glyph line its SetLineGlyph right after.
void SetOverlayLook(int32_t Line, const TOverlayLine& Look);

// The captions of lines 0, 1, ... in line order.
void SetOverlayCaptions(std::span<const TOverlayLine> Lines);

// An integer period from 1 to 2147483647.
void DeclarePeriodSetting(std::string_view Name, int32_t& Variable);
