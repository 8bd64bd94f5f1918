// Settings as a stored settings file, an older settings version or a careless
// host may hand them to a plug-in: beyond their bounds, NaN or infinite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ExactText.h"
#include "PluginRun.h"
#include "StoredValues.h"

namespace {

constexpr double kBlank = 2147483647.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();


// A run with one setting stored raw (nothing checked), as the host would
// then drive it: OnParamsChange, a full recalculation.
std::unique_ptr<standin::THost> StoredRun(const std::string& plugin, const std::string& setting, double value) {
    auto host = vqxtest::Load(plugin);
    if (!host) return host;
    std::string error;
    EXPECT_TRUE(host->StoreSetting(setting, value, &error)) << error;
    host->OnParamsChange();
    vqxtest::RunFull(*host, vqxtest::StoredValuesChart(), 5);
    return host;
}

// A run with the setting written through the dialog (text checked).
std::unique_ptr<standin::THost> WrittenRun(const std::string& plugin, const std::string& setting,
                                           const std::string& text) {
    auto host = vqxtest::Load(plugin);
    if (!host) return host;
    std::string error;
    if (!text.empty()) {
        EXPECT_TRUE(host->WriteSetting(setting, text, &error)) << error;
    }
    host->OnParamsChange();
    vqxtest::RunFull(*host, vqxtest::StoredValuesChart(), 5);
    return host;
}

::testing::AssertionResult SameObjects(const standin::THost& a, const standin::THost& b) {
    const auto &x = a.Objects().All(), &y = b.Objects().All();
    if (x.size() != y.size()) return ::testing::AssertionFailure() << x.size() << " objects vs " << y.size();
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].Name != y[i].Name || x[i].Time1 != y[i].Time1 || x[i].Price1 != y[i].Price1 ||
            x[i].Time2 != y[i].Time2 || x[i].Price2 != y[i].Price2 || x[i].Text != y[i].Text ||
            x[i].FontSize != y[i].FontSize || x[i].Props != y[i].Props)
            return ::testing::AssertionFailure() << "object " << i << " (" << x[i].Name << ") differs";
    return ::testing::AssertionSuccess();
}

// A count or size stored beyond its bounds, or an infinite bounded Double, is
// held to the nearer bound: the plug-in draws what it draws with that bound,
// where it ended the host (a reserve sized by the setting), overflowed, took
// seconds per pass or drew infinity.
struct THeldCase {
    std::string Name, Plugin, Setting;
    double Stored;
    std::string Bound;
};
void PrintTo(const THeldCase& c, std::ostream* os) { *os << c.Name; }


const std::vector<THeldCase> kHeldCases = {
    {"japan time labels beyond 3000", "Velmor-JapanTime-QX", "Max labels", 1e8, "3000"},
    {"japan time font size at the 32-bit limit", "Velmor-JapanTime-QX", "Font size", 2147483647, "24"},
    {"session boxes at the 32-bit limit", "Velmor-SessionRange-QX", "Boxes per market", 2147483647, "500"},
    {"round numbers far above and below", "Velmor-Kiriban-QX", "Pips above and below price", 2147483647, "100000"},
    {"rci level infinite", "Velmor-RCI3-QX", "Level (+/-)", kInf, "100"},
    {"rci level below zero", "Velmor-RCI3-QX", "Level (+/-)", -kInf, "0"},
    {"kairi band level infinite", "Velmor-Kairi-QX", "Band level % (0=off)", kInf, "100"},
    {"volume profile bin size infinite", "Velmor-VolumeProfile-QX", "Bin size (pips)", kInf, "1000"},
};

class HeldToItsBound : public ::testing::TestWithParam<THeldCase> {};

TEST_P(HeldToItsBound, DrawsAsAtTheBound) {
    const THeldCase& c = GetParam();
    auto stored = StoredRun(c.Plugin, c.Setting, c.Stored);
    auto written = WrittenRun(c.Plugin, c.Setting, c.Bound);
    ASSERT_TRUE(stored && written);
    EXPECT_TRUE(vqxtest::SameBuffers(*stored, *written));
    EXPECT_TRUE(SameObjects(*stored, *written));
    EXPECT_NO_VIOLATIONS(*stored);
}

INSTANTIATE_TEST_SUITE_P(StoredBeyondBounds, HeldToItsBound, ::testing::ValuesIn(kHeldCases), vqxtest::TCaseName());

bool EveryBufferBlank(const standin::THost& host) {
    for (const auto& buffer : vqxtest::AllBuffers(host))
        for (double v : buffer)
            if (v != kBlank) return false;
    return true;
}

// A zigzag depth below 1 would test windows reaching outside the chart (from
// -2147483648, billions of bars of it): the line stays blank.
TEST(BlankBeyondBounds, ZigZagDepthBelowOne) {
    for (double depth : {0.0, -2.0, -2147483648.0}) {
        SCOPED_TRACE(vqxtest::ExactText(depth));
        auto host = StoredRun("Velmor-ZigZag-QX", "Depth", depth);
        ASSERT_TRUE(host);
        EXPECT_TRUE(EveryBufferBlank(*host));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// A fixed anchor date that is not a number, or infinite, is no date: the
// lines stay blank as with no date set, not anchored at the oldest bar.
TEST(BlankBeyondBounds, AnchoredVWAPFixedDateNotAFiniteNumber) {
    for (double date : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(vqxtest::ExactText(date));
        auto host = vqxtest::Load("Velmor-AnchoredVWAP-QX");
        ASSERT_TRUE(host);
        std::string error;
        ASSERT_TRUE(host->WriteSetting("Anchor", "Fixed date", &error)) << error;
        ASSERT_TRUE(host->StoreSetting("Fixed date and time", date, &error)) << error;
        host->OnParamsChange();
        vqxtest::RunFull(*host, vqxtest::StoredValuesChart(), 5);
        EXPECT_TRUE(EveryBufferBlank(*host));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// NaN in a bounded Double lies on no side of its bounds: the plug-in leaves
// every line blank until the setting holds a number again.
struct TNaNCase {
    std::string Name, Plugin, Setting;
};
void PrintTo(const TNaNCase& c, std::ostream* os) { *os << c.Name; }


const std::vector<TNaNCase> kNaNCases = {
    {"rci level", "Velmor-RCI3-QX", "Level (+/-)"},
    {"kairi band level", "Velmor-Kairi-QX", "Band level % (0=off)"},
    {"volume profile bin size", "Velmor-VolumeProfile-QX", "Bin size (pips)"},
    {"volume profile value area", "Velmor-VolumeProfile-QX", "Value area %"},
};

class NaNInABoundedDouble : public ::testing::TestWithParam<TNaNCase> {};

TEST_P(NaNInABoundedDouble, BlanksEveryLineUntilANumberReturns) {
    const TNaNCase& c = GetParam();
    auto host = StoredRun(c.Plugin, c.Setting, kNaN);
    ASSERT_TRUE(host);
    EXPECT_TRUE(EveryBufferBlank(*host));
    EXPECT_EQ(host->Objects().Count(), 0);
    EXPECT_NO_VIOLATIONS(*host);

    auto fresh = WrittenRun(c.Plugin, c.Setting, "");
    ASSERT_TRUE(fresh);
    std::string error;
    ASSERT_TRUE(host->WriteSetting(c.Setting, fresh->SettingText(c.Setting), &error)) << error;
    host->OnParamsChange();
    standin::FullRecalculation(*host);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

INSTANTIATE_TEST_SUITE_P(StoredNaN, NaNInABoundedDouble, ::testing::ValuesIn(kNaNCases), vqxtest::TCaseName());

// A level setting without bounds may hold NaN or infinity: its level line
// is blank at every bar, and the other level lines keep their levels.
struct TLevelCase {
    std::string Name, Plugin, Setting;
};
void PrintTo(const TLevelCase& c, std::ostream* os) { *os << c.Name; }


const std::vector<TLevelCase> kLevelCases = {
    {"qqe overbought", "Velmor-QQE-QX", "Overbought level"},
    {"qqe oversold", "Velmor-QQE-QX", "Oversold level"},
    {"rsi overbought", "Velmor-RSI3-QX", "Overbought level"},
    {"rsi oversold", "Velmor-RSI3-QX", "Oversold level"},
    {"cci overbought", "Velmor-CCI3-QX", "Overbought level"},
    {"cci oversold", "Velmor-CCI3-QX", "Oversold level"},
    {"williams overbought", "Velmor-WPR3-QX", "Overbought level"},
    {"williams oversold", "Velmor-WPR3-QX", "Oversold level"},
    {"stochastic overbought", "Velmor-Stochastic-QX", "Overbought level"},
    {"stochastic oversold", "Velmor-Stochastic-QX", "Oversold level"},
    {"adx trend level", "Velmor-ADX-QX", "Trend level"},
    {"aroon strong", "Velmor-Aroon-QX", "Strong level"},
    {"aroon weak", "Velmor-Aroon-QX", "Weak level"},
};

// Lines that hold one value, not blank, at every bar.
std::vector<std::pair<int, double>> ConstantLines(const standin::THost& host) {
    std::vector<std::pair<int, double>> lines;
    for (int line = 0; line < *host.Registration().LineCount; ++line) {
        const auto values = vqxtest::Line(host, line);
        if (values.empty() || values[0] == kBlank) continue;
        bool constant = true;
        for (double v : values) constant = constant && v == values[0];
        if (constant) lines.emplace_back(line, values[0]);
    }
    return lines;
}

class NonFiniteLevel : public ::testing::TestWithParam<TLevelCase> {};

TEST_P(NonFiniteLevel, DrawsThatLevelLineBlank) {
    const TLevelCase& c = GetParam();
    auto reference = WrittenRun(c.Plugin, c.Setting, "");
    ASSERT_TRUE(reference);
    const double level = std::stod(reference->SettingText(c.Setting));
    const auto constant = ConstantLines(*reference);
    int levelLine = -1;
    for (const auto& [line, value] : constant)
        if (value == level) levelLine = line;
    ASSERT_GE(levelLine, 0) << "no line holds the level " << level;
    for (double stored : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(vqxtest::ExactText(stored));
        auto host = StoredRun(c.Plugin, c.Setting, stored);
        ASSERT_TRUE(host);
        for (double v : vqxtest::Line(*host, levelLine)) ASSERT_EQ(v, kBlank);
        for (const auto& [line, value] : constant) {
            if (line != levelLine) {
                EXPECT_EQ(vqxtest::Line(*host, line), vqxtest::Line(*reference, line)) << "line " << line;
            }
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

INSTANTIATE_TEST_SUITE_P(StoredNonFinite, NonFiniteLevel, ::testing::ValuesIn(kLevelCases), vqxtest::TCaseName());

}  // namespace
