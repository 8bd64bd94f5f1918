/*
 * Shared helpers that compare a plug-in's registration with expected tables and run it in a host
 * over generated bars. The run checks go through RunWith, which writes settings by name before it
 * recalculates, and then look at the resulting buffers, partly by comparing two hosts loaded with
 * the same plug-in. An ASSERT macro leaves only the helper it stands in, so a calling test
 * continues after a helper has stopped early.
 */
#include "PluginChecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "Drivers.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace stftest {

void ExpectLines(const standin::TRegistration& r, const std::vector<TExpectedLine>& lines) {
    // The three sizes are settled with ASSERT first, because the loop indexes both Lines and
    // Buffers by the positions of the expected table.
    ASSERT_EQ(r.LineCount, static_cast<int32_t>(lines.size()));
    ASSERT_EQ(r.Lines.size(), lines.size());
    ASSERT_EQ(r.Buffers.size(), lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const auto& got = r.Lines[n];
        const auto& want = lines[n];
        EXPECT_EQ(got.BufferHandle, r.Buffers[n]);
        ASSERT_TRUE(got.Look);
        EXPECT_EQ(got.Look->DrawKind, want.DrawKind);
        EXPECT_EQ(got.Look->PenStyle, want.PenStyle);
        EXPECT_EQ(got.Look->Width, want.Width);
        EXPECT_EQ(got.Look->Color, want.Color);
        if (want.Glyph) {
            ASSERT_TRUE(got.Glyph);
            EXPECT_EQ(got.Glyph->Code, want.Glyph);
            EXPECT_EQ(got.Glyph->Extra1, 0);
            EXPECT_EQ(got.Glyph->Extra2, 0);
        } else {
            EXPECT_FALSE(got.Glyph);
        }
        if (want.Caption)
            EXPECT_EQ(got.Caption, std::optional<std::string>(want.Caption));
        else
            EXPECT_FALSE(got.Caption);
        EXPECT_FALSE(got.Offset);
    }
}

void ExpectGuideLevel(const standin::TRegistration& r, double Value) {
    ASSERT_EQ(r.GuideLevels.size(), 1u);
    EXPECT_EQ(r.GuideLevels[0].Value, Value);
    EXPECT_EQ(r.GuideLevels[0].PenStyle, 2);
    EXPECT_EQ(r.GuideLevels[0].Width, 1);
    EXPECT_EQ(r.GuideLevels[0].Color, 0x01000000u);
}

void ExpectSettings(const standin::THost& host, const std::vector<TExpectedSetting>& settings) {
    const auto& r = host.Registration();
    ASSERT_EQ(r.Settings.size(), settings.size());
    for (size_t i = 0; i < settings.size(); ++i) {
        // Settings are matched by position, so their declaration order counts too; only the
        // default text is looked up by name.
        const auto& got = r.Settings[i];
        const auto& want = settings[i];
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Group, want.Group);
        EXPECT_EQ(got.Kind, want.Kind);
        EXPECT_EQ(host.SettingText(want.Name), want.Default);
        EXPECT_EQ(got.Bounds, want.Bounds);
        EXPECT_EQ(got.Choices, want.Choices);
    }
}

// With an empty settings list OnParamsChange is not called here, so a test that stores a raw value
// and needs that call has to make it itself. A refused setting is recorded as a failure, but the
// run still goes ahead.
void RunWith(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, const TSettings& settings,
             int chartPeriod) {
    std::string error;
    for (const auto& [name, value] : settings) EXPECT_TRUE(host.WriteSetting(name, value, &error)) << error;
    if (!settings.empty()) host.OnParamsChange();
    vqxtest::RunFull(host, bars, basePeriod, chartPeriod);
}

void StoreRaw(standin::THost& host, const std::string& name, int32_t value) {
    auto* s = host.Registration().FindSetting(name);
    ASSERT_TRUE(s && s->Variable) << name;
    // The copy goes around WriteSetting, and the variable must have room for four bytes.
    std::memcpy(s->Variable, &value, sizeof value);
}

std::vector<standin::TBar> SampleChart() {
    standin::TSampleOptions options;
    options.PeriodMinutes = 15;
    options.Weeks = 3;
    options.Holiday = true;
    options.OutageMinutes = 90;
    return standin::GenerateSample(options);
}

std::vector<standin::TBar> WithFlatBars(std::vector<standin::TBar> bars, size_t from, size_t count) {
    // A run reaching past the end is cut short, and a start past the end changes nothing. The
    // level is the open of the first bar in the run, which the first pass assigns to itself and so
    // leaves intact.
    for (size_t i = from; i < from + count && i < bars.size(); ++i) {
        auto& b = bars[i];
        b.Open = b.High = b.Low = b.Close = bars[from].Open;
    }
    return bars;
}

void ExpectReplayEqualsFull(const std::string& plugin, const TSettings& settings) {
    standin::TSampleOptions options;
    options.Weeks = 1;
    const auto bars = standin::GenerateSample(options);
    for (int chartPeriod : {1, 15}) {
        SCOPED_TRACE("chart M" + std::to_string(chartPeriod));
        auto live = vqxtest::Load(plugin);
        auto full = vqxtest::Load(plugin);
        ASSERT_TRUE(live && full);
        std::string error;
        for (const auto& [name, value] : settings) ASSERT_TRUE(live->WriteSetting(name, value, &error)) << error;
        if (!settings.empty()) live->OnParamsChange();
        live->SetMarket(standin::TMarket(bars, 1), chartPeriod);
        // The live host has its settings before its market, so the replay works with the same
        // inputs as the full run it is compared with.
        standin::LiveReplay(*live, {static_cast<int32_t>(bars.size() / 2), 4});
        RunWith(*full, bars, 1, settings, chartPeriod);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

void ExpectBlankAtLongestPeriod(const std::string& plugin, const std::vector<int>& lines) {
    auto host = vqxtest::Load(plugin);
    ASSERT_TRUE(host);
    const auto bars = SampleChart();
    // Counts from loading are dropped here, so the zero expected for the price calls speaks of
    // this run alone.
    host->ResetCallCounts();
    const auto start = std::chrono::steady_clock::now();
    RunWith(*host, bars, 15, {{"Period", "2147483647"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    for (const char* price : {"BarOpen", "BarHigh", "BarLow", "BarClose"}) EXPECT_EQ(host->CallCount(price), 0u) << price;
    for (int line : lines) {
        const auto values = vqxtest::Line(*host, line);
        ASSERT_EQ(values.size(), bars.size());
        // ASSERT stops at the first wrong value instead of reporting one failure for each bar.
        for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], kBlank) << "line " << line << " at " << i;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

void ExpectIndexOutsideChartWritesNothing(const std::string& plugin, const TSettings& settings) {
    auto host = vqxtest::Load(plugin);
    auto reference = vqxtest::Load(plugin);
    ASSERT_TRUE(host && reference);
    // Short enough that the oldest bars carry values with a period of 1.
    auto bars = SampleChart();
    bars.resize(40);
    RunWith(*host, bars, 15, settings);
    RunWith(*reference, bars, 15, settings);
    const auto n = static_cast<int32_t>(bars.size());
    // The two extreme values catch index arithmetic done in 32 bits: 2147483647 plus any positive
    // period overflows. The smallest one is written as a subtraction because 2147483648 does not
    // fit an int. Only host gets these calls, so reference keeps the untouched result.
    for (int32_t index : {-1, -2147483647 - 1, n, n + 1, 2147483647}) host->Calculate(index);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *reference));
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace stftest
