/*
 * Registers with the host the arrow lines and settings of the divergence step; looks, captions and
 * settings are separate calls, so a plug-in can place each within its own registration sequence.
 */
#include "DivergenceLines.h"

void BindDivergenceMarkLines(int32_t BullLine, TIndexBuffer* Bull, TIndexBuffer* Bear) {
    BindLine(BullLine, Bull);
    SetLineLook(BullLine, ldGlyph, lpSolid, 2, 0x00A000);
    SetLineGlyph(BullLine, gcArrowUp, 0, 0);
    BindLine(BullLine + 1, Bear);
    SetLineLook(BullLine + 1, ldGlyph, lpSolid, 2, 0x0000FF);
    SetLineGlyph(BullLine + 1, gcArrowDown, 0, 0);
}

void CaptionDivergenceMarkLines(int32_t BullLine) {
    SetLineCaption(BullLine, "Bull divergence");
    SetLineCaption(BullLine + 1, "Bear divergence");
}

void DeclareDivergenceSettings(TBooleanSetting& ShowDivergence, int32_t& Lookback) {
    DeclareSetting("Show divergence", skBoolean, &ShowDivergence);
    // MarkDivergence searches for no older pivot when its lookback is under 5, so such a value
    // leaves the arrows blank.
    DeclareSetting("Divergence lookback", skInteger, &Lookback);
}
