/*
 * Turns rows of a line table into host calls, a caption's position in the span being its line
 * number.
 */
#include "OverlayRegistration.h"

void SetOverlayLook(int32_t Line, const TOverlayLine& Look) {
    SetLineLook(Line, Look.DrawKind, Look.PenStyle, Look.Width, Look.Color);
    if (Look.Glyph != 0) SetLineGlyph(Line, Look.Glyph, 0, 0);
}

void SetOverlayCaptions(std::span<const TOverlayLine> Lines) {
    for (size_t k = 0; k < Lines.size(); ++k) SetLineCaption(static_cast<int32_t>(k), Lines[k].Caption);
}

void DeclarePeriodSetting(std::string_view Name, int32_t& Variable) {
    DeclareSetting(Name, skInteger, &Variable);
    // The bounds refer to the setting by Name, so it is declared first.
    SetSettingBounds(Name, 1, 2147483647);
}
