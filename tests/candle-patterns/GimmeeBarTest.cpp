#include <gtest/gtest.h>

#include <cmath>

#include "BarTable.h"
#include "CandleTables.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

const char* kGimmee = "Velmor-GimmeeBar-QX";

// Both vectors are as long as the chart, so they can be compared with the plug-in's lines element
// by element.
struct TBands {
    std::vector<double> Upper, Lower;  // by bar index, blank without a full period
};

// The bands written out plainly: mean and population deviation of the closes
// of bars i to i + N - 1.
TBands ReferenceBands(const std::vector<standin::TBar>& oldestFirst, int N, double D) {
    const int n = static_cast<int>(oldestFirst.size());
    // Turns a bar index, 0 for the newest, into a place in the oldest-first vector.
    auto close = [&](int index) { return oldestFirst[n - 1 - index].Close; };
    // Starting from blanks means the oldest N - 1 bars, which the loop below never reaches, stay
    // blank; if N exceeds n, the whole band does.
    TBands bands{std::vector<double>(n, kBlank), std::vector<double>(n, kBlank)};
    for (int i = 0; i + N <= n; ++i) {
        double mean = 0;
        for (int k = 0; k < N; ++k) mean += close(i + k);
        mean /= N;
        double variance = 0;
        for (int k = 0; k < N; ++k) variance += (close(i + k) - mean) * (close(i + k) - mean);
        // Dividing by N and not N - 1 also keeps a period of 1 valid: the variance is then 0 and
        // both bands equal the close.
        const double S = std::sqrt(variance / N);
        bands.Upper[i] = mean + D * S;
        bands.Lower[i] = mean - D * S;
    }
    return bands;
}

void ExpectBands(const standin::THost& host, const TBands& want) {
    for (int line : {0, 1}) {
        const auto& expected = line == 0 ? want.Upper : want.Lower;
        const auto got = vqxtest::Line(host, line);
        // A length mismatch ends this function before the loop could index past the shorter
        // vector; the calling test goes on.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Blanks must match exactly, as a tolerance would scale with the blank value itself.
            // Real bands get a relative margin, about 0.000001 at a price of 1000, because the
            // order of summing may change the last digits.
            if (expected[i] == kBlank)
                EXPECT_EQ(got[i], kBlank) << "line " << line << " bar " << i;
            else
                EXPECT_NEAR(got[i], expected[i], 1e-9 * std::fabs(expected[i])) << "line " << line << " bar " << i;
        }
    }
}

// With a period of 4 the closes 990, 1010, 990, 1010 of bars 2 to 5 give a
// mean of 1000 and a deviation of 10: bands at 1020 and 980 for bar 2. Every
// other bar is a doji, which no pattern form accepts. Bar 2 is bearish, its
// high through the upper band after the bullish bar 3; bar 1's low breaks
// more than a price step (0.25) below bar 2's low.
const TCandles kSellAtTheBand = {
    {1000, 1002, 998, 1000},
    {1000, 1002, 998, 1000},
    {1010, 1012, 1008, 1010},  // bar 5
    {990, 992, 988, 990},      // bar 4
    {995, 1012, 993, 1010},    // bar 3, bullish
    {1015, 1025, 985, 990},    // bar 2, bearish through the upper band
    {986, 987, 984.5, 986},    // bar 1
    {986, 987, 985, 986},      // bar 0, forming
};

// A period of 4 keeps the table short enough to work by hand; the deviation stays at its default
// of 2.
const stftest::TSettings kPeriod4 = {{"BB period", "4"}};

TEST(GimmeeBar, RegistersBandsPatternAndEntryLinesAndItsSettings) {
    auto host = vqxtest::Load(kGimmee);
    ASSERT_TRUE(host);
    const std::vector<std::string> calls = {
        "SetIndicatorCaption Velmor Gimmee Bar (QX)", "SetIndicatorPane 0", "SetBlankValue 2147483647",
        "SetLineCount 6", "AllocateBuffer 1", "AllocateBuffer 2", "AllocateBuffer 3", "AllocateBuffer 4",
        "AllocateBuffer 5", "AllocateBuffer 6", "BindLine 0 1", "BindLine 1 2", "BindLine 2 3", "BindLine 3 4",
        "BindLine 4 5", "BindLine 5 6", "SetLineLook 0", "SetLineLook 1", "SetLineLook 2", "SetLineGlyph 2 196",
        "SetLineLook 3", "SetLineGlyph 3 198", "SetLineLook 4", "SetLineGlyph 4 234", "SetLineLook 5",
        "SetLineGlyph 5 233", "SetLineCaption 0 BB Upper", "SetLineCaption 1 BB Lower",
        "SetLineCaption 2 Gimmee Sell", "SetLineCaption 3 Gimmee Buy", "SetLineCaption 4 Sell Entry",
        "SetLineCaption 5 Buy Entry", "DeclareSettingGroup Bollinger", "DeclareSetting BB period kind 1",
        "SetSettingBounds BB period 1 2147483647", "DeclareSetting Deviation kind 2", "DeclareSettingGroup Display",
        "DeclareSetting Marker distance (points) kind 1"};
    EXPECT_EQ(host->Registration().Calls, calls);
    // The last number of each row repeats the glyph from SetLineGlyph; the two band lines have no
    // such call and show 0.
    stftest::ExpectLines(host->Registration(), {{"BB Upper", 0, 0, 1, 0xA08000, 0},
                                                {"BB Lower", 0, 0, 1, 0xA08000, 0},
                                                {"Gimmee Sell", 3, 0, 2, 0x0060E0, 196},
                                                {"Gimmee Buy", 3, 0, 2, 0x00A000, 198},
                                                {"Sell Entry", 3, 0, 2, 0x0000C0, 234},
                                                {"Buy Entry", 3, 0, 2, 0x008000, 233}});
    stftest::ExpectSettings(*host, {{"Bollinger", "BB period", 1, "20", std::make_pair(1.0, 2147483647.0), {}},
                                    {"Bollinger", "Deviation", 2, ExactText(2).c_str(), {}, {}},
                                    {"Display", "Marker distance (points)", 1, "5", {}, {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(GimmeeBar, BandsOfAlternatingClosesWorkedByHand) {
    TCandles alternating;
    for (int k = 0; k < 20; ++k) {
        const double c = k % 2 ? 3.0 : 1.0;
        alternating.push_back({c, c + 0.5, c - 0.5, c});
    }
    // No settings are passed, so the defaults of period 20 and deviation 2 apply: 2 + 2 x 1 = 4
    // above and 2 - 2 x 1 = 0 below. These small whole numbers are exact, which allows the strict
    // comparisons.
    auto host = RunTable(kGimmee, alternating);
    ASSERT_TRUE(host);
    // Mean 2, deviation 1: only bar 0 has twenty closes.
    EXPECT_EQ(host->LineValue(0, 0), 4.0);
    EXPECT_EQ(host->LineValue(1, 0), 0.0);
    for (int i = 1; i < 20; ++i) {
        EXPECT_EQ(host->LineValue(0, i), kBlank) << i;
        EXPECT_EQ(host->LineValue(1, i), kBlank) << i;
    }
    EXPECT_TRUE(OnlyMarks(*host, {2, 3, 4, 5}, {}));
}

TEST(GimmeeBar, BandsFollowTheReferenceOnASampleChart) {
    const auto bars = stftest::SampleChart();
    // The pairs cover the defaults, a fractional deviation and the shortest period, where each
    // band collapses onto the close.
    for (const auto& [period, deviation] : {std::make_pair(20, 2.0), std::make_pair(7, 1.5), std::make_pair(1, 2.0)}) {
        SCOPED_TRACE(period);
        auto host = vqxtest::Load(kGimmee);
        ASSERT_TRUE(host);
        // std::to_string writes six decimals, so 2.0 and 1.5 reach the plug-in unrounded; a
        // deviation with more decimals would not match the reference.
        stftest::RunWith(*host, bars, 15,
                         {{"BB period", std::to_string(period)}, {"Deviation", std::to_string(deviation)}});
        ExpectBands(*host, ReferenceBands(bars, period, deviation));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Both marks are given as sell prices; the test reflects them for the buy run.
struct TGimmeeCase {
    const char* Name;
    void (*Change)(TCandles&);
    stftest::TSettings Settings;
    double PatternMark;  // at bar 2, or blank
    double EntryMark;    // at bar 1, or blank
};

// Each case on the sell table and, mirrored about 1000, as the buy case on
// lines 3 and 5; the bands stay as the reference gives them.
TEST(GimmeeBar, PatternAndEntryMarksWorkedByHand) {
    // The default marker distance of 5 points times the price step of 0.25 gives 1.25, so the mark
    // over a high of 1025 is at 1026.25.
    const double d = 5 * 0.25;
    // The changes leave the closes alone, so bar 2 keeps its bands at 1020 and 980 throughout. The
    // entry level is bar 2's low less one step, 985 - 0.25 = 984.75: bar 1's low of 984.5 passes
    // it, while a low of 984.75 just touches it and gives no entry. Where the pattern fails, the
    // entry stays blank although bar 1 still breaks that level. A marker distance of 0 moves the
    // pattern mark down to the high but leaves the entry price as it is.
    const std::vector<TGimmeeCase> cases = {
        {"bearish bar through the band after a bullish bar", nullptr, {}, 1025 + d, 985 - 0.25},
        {"next low exactly one step below", [](TCandles& t) { AtIndex(t, 1).Low = 984.75; }, {}, 1025 + d, kBlank},
        {"bar before through the band, lower high after it",
         [](TCandles& t) {
             // Here bar 3 reaches 1022 while bar 2 stops at 1018, below its band of 1020. The
             // pattern still counts, and the mark is measured from bar 2's own high.
             AtIndex(t, 3) = {995, 1022, 993, 1010};
             AtIndex(t, 2) = {1015, 1018, 985, 990};
         },
         {}, 1018 + d, 985 - 0.25},
        {"bar before a doji", [](TCandles& t) { AtIndex(t, 3) = {1010, 1012, 993, 1010}; }, {}, kBlank, kBlank},
        {"pattern bar a doji", [](TCandles& t) { AtIndex(t, 2) = {990, 1025, 985, 990}; }, {}, kBlank, kBlank},
        {"high on the band", [](TCandles& t) { AtIndex(t, 2).High = 1020; }, {}, kBlank, kBlank},
        {"marker distance 0", nullptr, {{"Marker distance (points)", "0"}}, 1025, 985 - 0.25},
    };
    for (const TGimmeeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCandles sell = kSellAtTheBand;
        if (c.Change) c.Change(sell);
        // Taken after the change, so the buy run tests the same case as the sell run.
        TCandles buy = Mirrored(sell, 1000);
        stftest::TSettings settings = kPeriod4;
        // The case's own settings are added to the period, which each case needs for the bands
        // above to hold.
        settings.insert(settings.end(), c.Settings.begin(), c.Settings.end());
        for (bool mirrored : {false, true}) {
            const TCandles& table = mirrored ? buy : sell;
            auto host = RunTable(kGimmee, table, settings);
            ASSERT_TRUE(host);
            std::vector<TMark> marks;
            // Reflection about 1000 is 2 x 1000 - v, so a sell mark at 1026.25 becomes a buy mark
            // at 973.75.
            auto reflect = [&](double v) { return mirrored ? 2000 - v : v; };
            // The blank test must come before the reflection, since 2000 less the blank value
            // would look like a real price.
            if (c.PatternMark != kBlank) marks.push_back({mirrored ? 3 : 2, 2, reflect(c.PatternMark)});
            if (c.EntryMark != kBlank) marks.push_back({mirrored ? 5 : 4, 1, reflect(c.EntryMark)});
            // All four mark lines are checked in both runs, so a sell table that also gave a buy
            // mark would fail.
            EXPECT_TRUE(OnlyMarks(*host, {2, 3, 4, 5}, marks)) << (mirrored ? "buy" : "sell");
            // The reference is computed from the table actually run. Mirroring swaps the roles of
            // the bands: the reflected upper band becomes the lower one.
            ExpectBands(*host, ReferenceBands(HourlyBars(table), 4, 2.0));
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
}

TEST(GimmeeBar, TheBandsOfTheSellTableWorkedByHand) {
    auto host = RunTable(kGimmee, kSellAtTheBand, kPeriod4);
    ASSERT_TRUE(host);
    // The squared distances add up to 400, and 400 / 4 = 100 has the exact root 10, so equality
    // can be asked for.
    EXPECT_EQ(host->LineValue(0, 2), 1020.0);
    EXPECT_EQ(host->LineValue(1, 2), 980.0);
    // Bars 5 to 7 have fewer than four closes.
    for (int i = 5; i < 8; ++i) EXPECT_EQ(host->LineValue(0, i), kBlank);
}

// Bar 1 needs more than 1 + N + 1 bars; with fewer it keeps its bands.
TEST(GimmeeBar, BarOneIsTestedOnlyWithMoreThanSixBarsAtPeriodFour) {
    // Dropping the newest candle shifts each bar index down by one: the pattern bar moves from 2
    // to 1 and the bar that broke its low becomes bar 0.
    const TCandles seven(kSellAtTheBand.begin(), kSellAtTheBand.end() - 1);
    // This drops the oldest doji as well. The pattern bar and its four closes remain, but six bars
    // are not more than 1 + 4 + 1.
    const TCandles six(seven.begin() + 1, seven.end());
    auto tested = RunTable(kGimmee, seven, kPeriod4);
    auto untested = RunTable(kGimmee, six, kPeriod4);
    ASSERT_TRUE(tested && untested);
    EXPECT_TRUE(OnlyMarks(*tested, {2, 3, 4, 5}, {{2, 1, 1025 + 5 * 0.25}}));
    EXPECT_TRUE(OnlyMarks(*untested, {2, 3, 4, 5}, {}));
    // Bars 1 to 4 still supply the four closes, so the bands do not depend on the stricter bar
    // count for the pattern.
    EXPECT_EQ(untested->LineValue(0, 1), 1020.0);
    EXPECT_EQ(untested->LineValue(1, 1), 980.0);
}

TEST(GimmeeBar, EqualClosesPutBothBandsOnTheMean) {
    TCandles flat(12, TCandle{1000, 1000, 1000, 1000});
    auto host = RunTable(kGimmee, flat, kPeriod4);
    ASSERT_TRUE(host);
    // Bars 0 to 8 have four closes. Their deviation is 0, so both bands must equal 1000 exactly.
    for (int i = 0; i + 4 <= 12; ++i) {
        EXPECT_EQ(host->LineValue(0, i), 1000.0) << i;
        EXPECT_EQ(host->LineValue(1, i), 1000.0) << i;
    }
    EXPECT_TRUE(OnlyMarks(*host, {2, 3, 4, 5}, {}));
    EXPECT_TRUE(AllFinite(*host));
}

// A deviation without bounds can carry a band past the largest double; the
// band is then left blank rather than drawn at infinity.
TEST(GimmeeBar, ABandBeyondTheLargestDoubleIsLeftBlank) {
    // At bar 2 the deviation is 10, and 10 x 1e308 exceeds the largest double of about 1.8e308, so
    // the product becomes infinite.
    auto host = RunTable(kGimmee, kSellAtTheBand, {{"BB period", "4"}, {"Deviation", "1e308"}});
    ASSERT_TRUE(host);
    EXPECT_TRUE(AllFinite(*host));
    EXPECT_EQ(host->LineValue(0, 2), kBlank);
    EXPECT_EQ(host->LineValue(1, 2), kBlank);
    // The same table gives a pattern and an entry mark at the default deviation; with the band
    // blank at bar 2, neither may appear.
    EXPECT_TRUE(OnlyMarks(*host, {2, 3, 4, 5}, {}));
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
