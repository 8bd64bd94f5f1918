/*
 * Turns what a host holds after a run into text: its registration, its line values as CSV, its
 * chart objects and its contract breaches. The four printers read a const host, write to the given
 * stream and share no state, so they can be called in whatever order. Small helpers turn codes
 * into words, and a code they do not list still prints. Doubles go through FormatNumber, which
 * keeps two outputs comparable digit by digit.
 */
#include "Report.h"

#include <charconv>
#include <cstdio>

#include "DateTime.h"

namespace standin {

namespace {

const char* SettingKindName(int32_t kind) {
    switch (kind) {
        case 1: return "integer";
        case 2: return "double";
        case 4: return "boolean";
        case 5: return "choice";
        case 9: return "group";
        case 11: return "colour";
        case 13: return "date-time";
    }
    return "kind ?";
}

// A new draw kind needs a case here; until then PrintLine shows "draw kind ?" without the number
// behind it.
const char* DrawKindName(int32_t kind) {
    switch (kind) {
        case 0: return "line";
        case 1: return "histogram";
        case 2: return "cloud";
        case 3: return "glyph";
        case 6: return "candles";
        case 10: return "hidden";
    }
    return "draw kind ?";
}

const char* PenStyleName(int32_t style) {
    switch (style) {
        case 0: return "solid";
        case 1: return "dash";
        case 2: return "dot";
    }
    return "pen ?";
}

// PrintRegistration prints the number beside this name, so an unlisted pane 3 reads "3 (pane ?)".
const char* PaneName(int32_t pane) {
    switch (pane) {
        case 0: return "price chart";
        case 1: return "own pane";
    }
    return "pane ?";
}

const char* ObjectKindName(int32_t kind) {
    switch (kind) {
        case 11: return "text";
        case 13: return "rectangle";
    }
    return "kind ?";
}

// Null, not a placeholder, for an unlisted property: PrintObjects has already printed the number
// and adds a name only when there is one.
const char* PropName(int32_t prop) {
    switch (prop) {
        case 6: return "colour";
        case 8: return "option 8";
        case 22: return "option 22";
        case 32: return "filled";
        case 33: return "fill colour";
    }
    return nullptr;
}

std::string Colour(uint32_t colour) {
    // The text takes 10 characters and a closing zero, so 16 are enough: 255 gives 0x000000FF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(colour));
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A CSV field: quoted when it holds a separator or a quote.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // A quote inside is doubled, so a"b,c becomes "a""b,c" and stays one field.
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Anchor(double time, double price) { return FormatDateTime(time) + " @ " + FormatNumber(price); }

// A missing buffer or look is stated, while a missing glyph, caption or offset is left out. The
// tests ask whether a value was set, so an offset of 0 still prints.
void PrintLine(std::ostream& out, size_t index, const TLineRecord& line) {
    out << "line " << index << ":";
    if (line.BufferHandle) out << " buffer " << *line.BufferHandle;
    else out << " unbound";
    if (line.Look)
        out << ", " << DrawKindName(line.Look->DrawKind) << " " << PenStyleName(line.Look->PenStyle) << " width "
            << line.Look->Width << " colour " << Colour(line.Look->Color);
    else out << ", no look";
    if (line.Glyph)
        out << ", glyph " << line.Glyph->Code << " (" << line.Glyph->Extra1 << ", " << line.Glyph->Extra2 << ")";
    if (line.Caption) out << ", caption " << Quoted(*line.Caption);
    if (line.Offset) out << ", offset " << *line.Offset;
    out << "\n";
}

void PrintSetting(std::ostream& out, const THost& host, const TSettingRecord& s) {
    out << "  " << Quoted(s.Name) << ": " << SettingKindName(s.Kind) << " = " << host.SettingText(s.Name);
    if (s.Bounds) out << ", bounds " << FormatNumber(s.Bounds->first) << " .. " << FormatNumber(s.Bounds->second);
    if (!s.Choices.empty()) {
        out << ", choices";
        for (size_t i = 0; i < s.Choices.size(); ++i) out << (i ? ", " : " ") << Quoted(s.Choices[i]);
    }
    out << "\n";
}

}  // namespace

std::string FormatNumber(double value) {
    char text[40];
    // Without a precision, to_chars gives the shortest text that round-trips, whatever the locale.
    // A double needs at most 24 characters that way, and as no closing zero is written, the string
    // is built from its two ends.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

void PrintRegistration(std::ostream& out, const THost& host) {
    const TRegistration& r = host.Registration();
    out << "caption: " << Quoted(r.Caption) << "\n";
    if (r.Pane) out << "pane: " << *r.Pane << " (" << PaneName(*r.Pane) << ")\n";
    else out << "pane: not set\n";
    if (r.ScaleBounds)
        out << "scale: " << FormatNumber(r.ScaleBounds->first) << " .. " << FormatNumber(r.ScaleBounds->second) << "\n";
    for (const TGuideLevel& level : r.GuideLevels)
        out << "guide level: " << FormatNumber(level.Value) << " " << PenStyleName(level.PenStyle) << " width "
            << level.Width << " colour " << Colour(level.Color) << "\n";
    out << "blank value: " << (r.BlankMarker ? FormatNumber(*r.BlankMarker) : std::string("not set")) << "\n";
    out << "line count: " << (r.LineCount ? std::to_string(*r.LineCount) : std::string("not set")) << "\n";
    out << "buffers:";
    for (int32_t handle : r.Buffers) out << " " << handle;
    out << (r.Buffers.empty() ? " none\n" : "\n");
    for (size_t i = 0; i < r.Lines.size(); ++i) PrintLine(out, i, r.Lines[i]);
    out << "groups:";
    for (size_t i = 0; i < r.Groups.size(); ++i) out << (i ? ", " : " ") << Quoted(r.Groups[i]);
    out << (r.Groups.empty() ? " none\n" : "\n");
    out << "settings:" << (r.Settings.empty() ? " none\n" : "\n");
    // Points at the group of the setting before; null makes the first setting print a heading.
    // Only neighbours are compared, so settings in groups A, A, B, A print the headings A, B, A.
    const std::string* group = nullptr;
    for (const TSettingRecord& s : r.Settings) {
        if (!group || *group != s.Group) out << (s.Group.empty() ? " (no group)" : " [" + s.Group + "]") << "\n";
        group = &s.Group;
        PrintSetting(out, host, s);
    }
}

void PrintLinesCsv(std::ostream& out, const THost& host) {
    const TRegistration& r = host.Registration();
    out << "time";
    for (size_t k = 0; k < r.Lines.size(); ++k)
        out << "," << CsvField(r.Lines[k].Caption ? *r.Lines[k].Caption : "line" + std::to_string(k));
    out << "\n";
    const TPeriodSeries* chart = host.ChartSeries();
    // Without a chart the output is the header line alone.
    if (!chart) return;
    const double blank = host.Blank();
    std::string row;
    // Index 0 is the newest bar, so counting down from Count() - 1 writes the oldest first.
    for (int32_t i = chart->Count() - 1; i >= 0; --i) {
        row = FormatDateTime(chart->At(i).Time);
        for (size_t k = 0; k < r.Lines.size(); ++k) {
            row += ',';
            const double v = host.LineValue(static_cast<int>(k), i);
            // Compared exactly, as the blank is a marker and not a measured value. With a blank on
            // the first line and 1.085 on the second, the row ends in ",,1.085".
            if (v != blank) row += FormatNumber(v);
        }
        row += '\n';
        out << row;
    }
}

void PrintObjects(std::ostream& out, const THost& host) {
    const TChartObjects& objects = host.Objects();
    out << "objects: " << objects.Count();
    if (objects.DuplicatePlacements) out << ", placements of a taken name: " << objects.DuplicatePlacements;
    if (objects.MissingTargets) out << ", changes or removals of a missing name: " << objects.MissingTargets;
    out << "\n";
    for (const TChartObject& o : objects.All()) {
        out << Quoted(o.Name) << " " << ObjectKindName(o.Kind) << " (" << o.Kind << ") pane " << o.Pane << ", "
            << Anchor(o.Time1, o.Price1) << " to " << Anchor(o.Time2, o.Price2);
        // One nonzero coordinate is enough to show the third anchor; with both at 0 it counts as
        // not used.
        if (o.Time3 != 0 || o.Price3 != 0) out << ", third " << Anchor(o.Time3, o.Price3);
        for (const auto& [prop, value] : o.Props) {
            out << ", " << prop;
            if (const char* name = PropName(prop)) out << " " << name;
            const bool colour = prop == 6 || prop == 33;
            // Converting a double outside the range of uint32_t is undefined, so only 0 to
            // 4294967295 is cast and shown as hex; -1 or NaN prints as a plain number.
            out << " = " << (colour && value >= 0 && value <= 4294967295.0 ? Colour(static_cast<uint32_t>(value))
                                                                            : FormatNumber(value));
        }
        if (o.HasText)
            out << ", text " << Quoted(o.Text) << " size " << o.FontSize << " font " << Quoted(o.FontName)
                << " colour " << Colour(o.TextColor);
        out << "\n";
    }
}

void PrintViolations(std::ostream& out, const THost& host) {
    const TViolationLog& log = host.Violations();
    out << "violations: " << log.Count() << "\n";
    // The loop ends at UnwrittenRead, so that must stay the last enumerator, or kinds added after
    // it are not listed.
    for (int k = 0; k <= static_cast<int>(TViolationKind::UnwrittenRead); ++k) {
        const auto kind = static_cast<TViolationKind>(k);
        if (log.CountOf(kind))
            out << "  " << ViolationKindName(kind) << ": " << log.CountOf(kind)
                << (kind == TViolationKind::UnwrittenRead ? " (not counted)\n" : "\n");
    }
    out << log.Summary();
}

}  // namespace standin
