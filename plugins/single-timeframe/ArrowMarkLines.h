// The pair of arrow lines that marks a plug-in's signals on the bars.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

// Binds the up arrows to line UpLine and the down arrows to the line after it.
inline void BindArrowMarkLines(int32_t UpLine, TIndexBuffer* UpMarks, TIndexBuffer* DownMarks) {
    BindLine(UpLine, UpMarks);
    SetLineLook(UpLine, ldGlyph, lpSolid, 2, 0x0050A000);
    SetLineGlyph(UpLine, gcArrowUp, 0, 0);
    BindLine(UpLine + 1, DownMarks);
    SetLineLook(UpLine + 1, ldGlyph, lpSolid, 2, 0x00505AFF);
    SetLineGlyph(UpLine + 1, gcArrowDown, 0, 0);
}
