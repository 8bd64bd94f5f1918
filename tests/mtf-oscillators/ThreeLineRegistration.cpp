/*
 * Builds, from one table, everything a three-line plugin should have told the host at
 * registration, and compares it with what the host recorded. The expected calls are kept as text
 * in a single ordered list, so a missing, extra or swapped call fails the test just as a wrong
 * value does. The settings list grows alongside the calls and is compared separately, as are the
 * lines, pane, scale and guide level.
 */
#include "ThreeLineRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace mtfref {

namespace {
// Seventeen significant digits tell any two doubles apart, and whole bounds print plainly:
// 2147483647 stays "2147483647" where the default six digits would give 2.14748e+09.
std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

const char* const kChoices[] = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
const char* const kPeriods[] = {"Short period", "Mid period", "Long period"};
const char* const kTimeframes[] = {"Short timeframe", "Mid timeframe", "Long timeframe"};
}  // namespace

void ExpectThreeLineRegistration(const standin::THost& host, const TThreeLineTable& t) {
    const auto& r = host.Registration();
    const int lines = static_cast<int>(t.Lines.size());
    std::vector<std::string> calls = {std::string("SetIndicatorCaption ") + t.Caption, "SetIndicatorPane 1"};
    if (t.Scale) calls.push_back("SetScaleBounds " + Num(t.Scale->first) + " " + Num(t.Scale->second));
    if (t.GuideLevel) calls.push_back("AddGuideLevel " + Num(*t.GuideLevel));
    calls.push_back("SetBlankValue 2147483647");
    calls.push_back("SetLineCount " + std::to_string(lines));
    for (int h = 1; h <= lines; ++h) calls.push_back("AllocateBuffer " + std::to_string(h));
    for (int line = 0; line < lines; ++line) {
        calls.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        calls.push_back("SetLineLook " + std::to_string(line));
        // A glyph of 0 means a line without one, for which no call is expected.
        if (t.Lines[static_cast<size_t>(line)].Glyph)
            calls.push_back("SetLineGlyph " + std::to_string(line) + " " +
                            std::to_string(t.Lines[static_cast<size_t>(line)].Glyph));
    }
    for (int line : t.CaptionOrder)
        calls.push_back("SetLineCaption " + std::to_string(line) + " " + t.Lines[static_cast<size_t>(line)].Caption);

    std::vector<stftest::TExpectedSetting> settings;
    // Adds a setting to both lists at once so that they cannot drift apart. The order is fixed:
    // declaration, then choices, then bounds; without bounds no bounds call is expected.
    const auto declare = [&](const char* group, const char* name, int kind, const char* value,
                             std::optional<TRange> bounds, std::vector<std::string> choices = {}) {
        calls.push_back(std::string("DeclareSetting ") + name + " kind " + std::to_string(kind));
        for (const auto& c : choices) calls.push_back(std::string("AddSettingChoice ") + name + " " + c);
        if (bounds) calls.push_back(std::string("SetSettingBounds ") + name + " " + Num(bounds->first) + " " +
                                    Num(bounds->second));
        settings.push_back({group, name, kind, value, bounds, choices});
    };
    calls.push_back(std::string("DeclareSettingGroup ") + t.PeriodsGroup);
    for (int k = 0; k < 3; ++k) declare(t.PeriodsGroup, kPeriods[k], 1, t.PeriodDefaults[k], t.PeriodBounds);
    calls.push_back("DeclareSettingGroup MTF");
    for (int k = 0; k < 3; ++k)
        declare("MTF", kTimeframes[k], 5, "0 (Chart)", std::nullopt, std::vector<std::string>(std::begin(kChoices), std::end(kChoices)));
    calls.push_back("DeclareSettingGroup Display");
    for (const TDisplayRow& d : t.Display) declare("Display", d.Name, d.Kind, d.Default, d.Bounds);
    declare("Display", "Show divergence", 4, "true", std::nullopt);
    declare("Display", "Divergence lookback", 1, "20", t.LookbackBounds);

    EXPECT_EQ(r.Calls, calls);
    stftest::ExpectLines(r, t.Lines);
    stftest::ExpectSettings(host, settings);
    EXPECT_EQ(r.Pane, 1);
    EXPECT_EQ(r.ScaleBounds, t.Scale);
    if (t.GuideLevel) {
        // A wrong count returns from here at once, so the element below is not read from an empty
        // list.
        ASSERT_EQ(r.GuideLevels.size(), 1u);
        EXPECT_EQ(r.GuideLevels[0].Value, *t.GuideLevel);
        EXPECT_EQ(r.GuideLevels[0].PenStyle, 2);
        EXPECT_EQ(r.GuideLevels[0].Width, 1);
        EXPECT_EQ(r.GuideLevels[0].Color, 0x01000000u);
    } else {
        EXPECT_TRUE(r.GuideLevels.empty());
    }
}

}  // namespace mtfref
