#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "ChartSteps.h"
#include "DateTime.h"
#include "Drivers.h"
#include "PeriodReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SessionTestSupport.h"

namespace {

using namespace pertest;
using stftest::TSettings;
using vqxtest::At;
using vqxtest::Line;

const char* kCandle = "Velmor-MTFCandle-QX";
constexpr double B = kBlank;
// Same values as the defaults of the two colour settings. No test here changes those settings, so
// every body can be compared with these constants.
constexpr uint32_t kBull = 0xF0D8B0, kBear = 0xC8C8F8;
// Lookups and counts are listed beside the calls that change objects, so a total of zero means
// that the plug-in did not even query the chart's objects.
const char* kObjectSlots[] = {"PlaceChartObject",  "RemoveChartObject", "SetChartObjectProp", "SetChartObjectText",
                              "ChartObjectExists", "ChartObjectCount",  "ChartObjectNameAt"};

uint64_t ObjectCalls(const standin::THost& host) {
    uint64_t calls = 0;
    for (const char* slot : kObjectSlots) calls += host.CallCount(slot);
    return calls;
}

// The timeframe is part of the name, so an hourly and a daily candle that open at the same moment
// get different objects, while the shared "vmmc_" start still covers the bodies of all timeframes.
std::string BodyName(int minutes, double openTime) {
    return "vmmc_" + std::to_string(minutes) + "_" + std::to_string(standin::MinutesOf(openTime));
}

TEST(MTFCandle, RegistersTwoLinesAndItsSettingsAndExportsDone) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->HasDone());
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor MTF Candle (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    stftest::ExpectLines(r, {{"HTF high", 0, 0, 1, 0x808080, 0}, {"HTF low", 0, 0, 1, 0x808080, 0}});
    // The Timeframe default is an index counted from zero: 2 picks H1 from M15, M30, H1.
    stftest::ExpectSettings(*host, {{"Higher timeframe", "Timeframe", 5, "2 (H1)", {}, {"M15", "M30", "H1", "H4", "D1", "W1", "MN"}},
                                    {"Higher timeframe", "Candles to draw", 1, "200", std::make_pair(1.0, 3000.0), {}},
                                    {"Body", "Show body", 4, "true", {}, {}},
                                    {"Body", "Bull color", 11, "0xF0D8B0", {}, {}},
                                    {"Body", "Bear color", 11, "0xC8C8F8", {}, {}}});
    // Both buffers first, then each line's binding, look and caption.
    const std::vector<std::string> lines(r.Calls.begin() + 4, r.Calls.begin() + 12);
    EXPECT_EQ(lines, (std::vector<std::string>{"AllocateBuffer 1", "AllocateBuffer 2", "BindLine 0 1", "SetLineLook 0",
                                               "SetLineCaption 0 HTF high", "BindLine 1 2", "SetLineLook 1",
                                               "SetLineCaption 1 HTF low"}));
    EXPECT_NO_VIOLATIONS(*host);
}

// Fifteen-minute bars of two hours: a falling 09:00 hour and a doji at 10:00.
const std::vector<vqxtest::TRow> kQuarterRows = {
    {"2024-03-05 09:00", 1.1000, 1.1010, 1.0995, 1.1005, 5}, {"2024-03-05 09:15", 1.1005, 1.1020, 1.1000, 1.1015, 5},
    {"2024-03-05 09:30", 1.1015, 1.1018, 1.0990, 1.0992, 5}, {"2024-03-05 09:45", 1.0992, 1.0998, 1.0985, 1.0990, 5},
    {"2024-03-05 10:00", 1.0990, 1.1000, 1.0988, 1.0995, 5}, {"2024-03-05 10:15", 1.0995, 1.1005, 1.0990, 1.1000, 5},
    {"2024-03-05 10:30", 1.1000, 1.1008, 1.0998, 1.1004, 5}, {"2024-03-05 10:45", 1.1004, 1.1006, 1.0990, 1.0990, 5},
    {"2024-03-05 11:00", 1.0990, 1.0996, 1.0970, 1.0975, 5},
};

// Checks one body completely. Times are in days, so an hourly body ends 60 / 1440 of a day after
// its open, where the next hour starts. The property map is compared as a whole, so an extra
// property fails just like a wrong one. A missing body ends only this helper; the calling test
// goes on.
void ExpectBody(const standin::THost& host, const char* open, double o, double c, uint32_t colour, int minutes = 60) {
    const auto* body = host.Objects().Find(BodyName(minutes, At(open)));
    ASSERT_TRUE(body) << open;
    EXPECT_EQ(body->Kind, 13);
    EXPECT_EQ(body->Pane, 0);
    EXPECT_EQ(body->Time1, At(open));
    EXPECT_EQ(body->Price1, o);
    EXPECT_EQ(body->Time2, At(open) + minutes / 1440.0);
    EXPECT_EQ(body->Price2, c);
    EXPECT_EQ(body->Time3, 0);
    EXPECT_EQ(body->Price3, 0);
    const std::map<int32_t, double> props = {{6, colour}, {8, 1}, {32, 1}, {33, colour}};
    EXPECT_EQ(body->Props, props);
}

// Takes the oldest bars of the table. The count must not exceed its nine rows, because resize
// would append empty bars. Eight bars end at 10:45, with both hours complete.
std::vector<TBar> FirstBars(size_t count) {
    auto bars = vqxtest::Bars(kQuarterRows);
    bars.resize(count);
    return bars;
}

TEST(MTFCandle, HourlyCandlesOverQuarterHoursWorkedByHand) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, FirstBars(8), 15);
    // Index 0 is the 10:45 bar, so the first four values belong to the 10:00 hour: its highs
    // 1.1000, 1.1005, 1.1008 and 1.1006 give 1.1008. The last four carry the 09:00 hour's 1.1020,
    // set by its 09:15 bar.
    EXPECT_EQ(Line(*host, 0), (std::vector<double>{1.1008, 1.1008, 1.1008, 1.1008, 1.1020, 1.1020, 1.1020, 1.1020}));
    EXPECT_EQ(Line(*host, 1), (std::vector<double>{1.0988, 1.0988, 1.0988, 1.0988, 1.0985, 1.0985, 1.0985, 1.0985}));
    EXPECT_EQ(host->Objects().Count(), 2);
    ExpectBody(*host, "2024-03-05 09:00", 1.1000, 1.0990, kBear);
    // A doji takes the bull colour.
    ExpectBody(*host, "2024-03-05 10:00", 1.0990, 1.0990, kBull);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MTFCandle, TicksMoveTheFormingBodyAndRepaintTheHourOnlyWhenItsRangeChanges) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    auto bars = FirstBars(8);
    const TBar last = bars.back();
    // Cuts the 10:45 bar down to its opening price. The hour's range then comes from its three
    // older bars, 1.0988 to 1.1008, which decides whether a later tick stays inside it.
    bars.back() = {last.Time, last.Open, last.Open, last.Open, last.Open, 1};
    vqxtest::RunFull(*host, bars, 15);
    // Replaces the newest bar and clears the counters before the one Calculate call, so the counts
    // read afterwards belong to that tick alone.
    auto tick = [&](double high, double low, double close) {
        host->Market().UpdateNewestBase({last.Time, last.Open, high, low, close, 1});
        host->ResetCallCounts();
        host->Calculate(0);
    };
    // Inside the hour's range: bar 0's two lines blanked and written, one
    // body of five object calls.
    tick(1.1006, 1.1000, 1.1005);
    EXPECT_EQ(host->CallCount("WriteBufferValue"), 4u);
    EXPECT_EQ(ObjectCalls(*host), 5u);
    EXPECT_EQ(host->Objects().Find(BodyName(60, At("2024-03-05 10:00")))->Price2, 1.1005);
    // A new high of the hour: the hour's three older bars take it too.
    tick(1.1012, 1.0990, 1.0985);
    // The high 1.1012 passes 1.1008, so besides the four writes for bar 0 the three older bars of
    // the hour get both lines again: 3 * 2 = 6. The low stays at 1.0988.
    EXPECT_EQ(host->CallCount("WriteBufferValue"), 4u + 6u);
    EXPECT_EQ(Line(*host, 0), (std::vector<double>{1.1012, 1.1012, 1.1012, 1.1012, 1.1020, 1.1020, 1.1020, 1.1020}));
    ExpectBody(*host, "2024-03-05 10:00", 1.0990, 1.0985, kBear);
    EXPECT_EQ(ObjectCalls(*host), 5u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MTFCandle, ANewHourOnAOneBarStepFinishesTheLastBodyAndDropsTheOneLeavingTheWindow) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Candles to draw", "2", &error)) << error;
    host->OnParamsChange();
    auto bars = vqxtest::Bars(kQuarterRows);
    // Seven bars end at 10:30, so the window of two holds the 09:00 and 10:00 bodies, the latter
    // still closing at 1.1004.
    lvstest::ShowFirstAndRun(*host, bars, 7, 15);
    ExpectBody(*host, "2024-03-05 10:00", 1.0990, 1.1004, kBull);
    host->ResetCallCounts();
    lvstest::Arrive(*host, 1);  // 10:45 ends the hour
    lvstest::Arrive(*host, 1);  // 11:00 opens the next
    // The counts cover both arrivals: 11:00 is placed and 09:00 removed. With no ChartObjectCount
    // call, the old body has to be found without walking through the chart's objects.
    EXPECT_EQ(host->CallCount("PlaceChartObject"), 1u);
    EXPECT_EQ(host->CallCount("RemoveChartObject"), 1u);
    EXPECT_EQ(host->CallCount("ChartObjectCount"), 0u);
    EXPECT_EQ(host->Objects().Find(BodyName(60, At("2024-03-05 09:00"))), nullptr);
    // The 10:00 body must end on the 10:45 bar's close of 1.0990, not on the 1.1004 it showed
    // before. Later ticks belong to the 11:00 body, so nothing would correct it afterwards.
    ExpectBody(*host, "2024-03-05 10:00", 1.0990, 1.0990, kBull);
    ExpectBody(*host, "2024-03-05 11:00", 1.0990, 1.0975, kBear);
    EXPECT_EQ(host->Objects().Count(), 2);
    EXPECT_EQ(host->Objects().MissingTargets, 0);
    EXPECT_EQ(host->Objects().DuplicatePlacements, 0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MTFCandle, CandlesToDrawLimitsTheBodiesToTheNewestAndMoreThanTheSeriesDrawsThemAll) {
    // The table touches three hours, 09:00, 10:00 and 11:00, so a limit of 3000 still gives three
    // bodies, and a limit of 1 leaves the forming one.
    for (const auto& [setting, count] : {std::pair{"1", 1}, std::pair{"3000", 3}}) {
        SCOPED_TRACE(setting);
        auto host = vqxtest::Load(kCandle);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, vqxtest::Bars(kQuarterRows), 15, {{"Candles to draw", setting}});
        EXPECT_EQ(host->Objects().Count(), count);
        ExpectBody(*host, "2024-03-05 11:00", 1.0990, 1.0975, kBear);
    }
}

TEST(MTFCandle, AChartNotBelowTheTimeframeBlanksTheLinesAndRemovesItsBodiesOnce) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    // Two of these names nearly match the plug-in's own: "vmmc" lacks the underscore and
    // "VMMC_60_1" differs in case. A looser prefix test would delete them.
    const auto foreign = sessiontest::PlaceForeignObjects(*host, {"user_trendline", "vmsr_1_28000000", "vmmc", "VMMC_60_1"});
    const auto bars = DaylightSavingFeed(15);
    vqxtest::RunFull(*host, bars, 15);
    // Makes sure there are bodies to remove; otherwise the empty check after the switch to the
    // hourly chart would prove nothing.
    ASSERT_GT(host->Objects().WithPrefix("vmmc_").size(), 100u);
    // The same bars on an hourly chart.
    vqxtest::RunFull(*host, bars, 15, 60);
    EXPECT_TRUE(host->Objects().WithPrefix("vmmc_").empty());
    for (int line : {0, 1})
        for (double v : Line(*host, line)) ASSERT_EQ(v, B);
    // The recalculation above has already cleared the bodies. A second one on the same hourly
    // chart must not search for them again.
    host->ResetCallCounts();
    standin::FullRecalculation(*host);
    EXPECT_EQ(ObjectCalls(*host), 0u);
    // Back below the timeframe: a full redraw.
    host->SetMarket(standin::TMarket(bars, 15), 15);
    standin::FullRecalculation(*host);
    // 200 is the default of "Candles to draw".
    EXPECT_EQ(host->Objects().WithPrefix("vmmc_").size(), 200u);
    std::vector<std::string> left;
    for (const auto& o : host->Objects().All())
        if (o.Name.rfind("vmmc_", 0) != 0) left.push_back(o.Name);
    EXPECT_EQ(left, foreign);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MTFCandle, DoneRemovesEveryBodyAndNothingElse) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    const auto foreign = sessiontest::PlaceForeignObjects(*host, {"user_box", "vmjt_clock", "vmmc"});
    stftest::RunWith(*host, DaylightSavingFeed(15), 15, {{"Timeframe", "H4"}});
    // A body of another timeframe left from an earlier load goes too.
    sessiontest::PlaceForeignObjects(*host, {"vmmc_1440_123"});
    ASSERT_GT(host->Objects().Count(), 50);
    host->Done();
    std::vector<std::string> left;
    for (const auto& o : host->Objects().All()) left.push_back(o.Name);
    EXPECT_EQ(left, foreign);
    EXPECT_EQ(host->Objects().MissingTargets, 0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MTFCandle, SwitchingBodiesOffRemovesThemAtTheNextUpdateAndTicksTouchNoObject) {
    auto host = vqxtest::Load(kCandle);
    ASSERT_TRUE(host);
    const auto bars = DaylightSavingFeed(15);
    vqxtest::RunFull(*host, bars, 15);
    std::string error;
    // The count is read straight after this call, so the update that removes the bodies has to
    // happen within it.
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Show body", "false"}}, &error)) << error;
    EXPECT_EQ(host->Objects().Count(), 0);
    host->ResetCallCounts();
    host->Calculate(0);
    EXPECT_EQ(ObjectCalls(*host), 0u);
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Show body", "true"}}, &error)) << error;
    EXPECT_EQ(host->Objects().Count(), 200);
    // Bodies and lines are independent: the newest bar still has its high line after the switch
    // off and on.
    EXPECT_NE(host->LineValue(0, 0), B);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MTFCandle, ATimeframeOutsideItsChoicesWorksAsAnHour) {
    auto stored = vqxtest::Load(kCandle);
    auto hour = vqxtest::Load(kCandle);
    ASSERT_TRUE(stored && hour);
    // The seven choices have the indexes 0 to 6, so 7 is the first one past the list. It is stored
    // raw to get it past the choice names.
    stftest::StoreRaw(*stored, "Timeframe", 7);
    stored->OnParamsChange();
    vqxtest::RunFull(*stored, vqxtest::Bars(kQuarterRows), 15);
    vqxtest::RunFull(*hour, vqxtest::Bars(kQuarterRows), 15);
    EXPECT_TRUE(vqxtest::SameBuffers(*stored, *hour));
    // Equal buffers do not show which timeframe the objects were named for. The 60 in the prefix
    // does, with one body for each of the three hours.
    EXPECT_EQ(sessiontest::NamesWithPrefix(*stored, "vmmc_60_").size(), 3u);
}

// Each chart bar carries the high and low of the higher-timeframe bar that
// holds it; each of the newest bars of that series has its body.
TEST(MTFCandle, LinesAndBodiesOfEachTimeframeFollowItsSeries) {
    const auto bars = DaylightSavingFeed(15);
    const struct {
        const char* Choice;
        // A month counts as 30 days here, 30 * 1440 = 43200. The same number selects the series,
        // goes into the body's name and sets its width, so a month's body spans 30 days whatever
        // the calendar says.
        int Minutes;
    } timeframes[] = {{"M30", 30}, {"H4", 240}, {"D1", 1440}, {"W1", 10080}, {"MN", 43200}};
    for (const auto& tf : timeframes) {
        SCOPED_TRACE(tf.Choice);
        auto host = vqxtest::Load(kCandle);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, bars, 15, {{"Timeframe", tf.Choice}, {"Candles to draw", "50"}});
        const auto& series = *host->Market().Series(tf.Minutes);
        const auto chart = ChartBars(*host);
        const auto n = static_cast<int32_t>(chart.size());
        for (int32_t pos = 0; pos < n; ++pos) {
            const auto& htf = series.At(series.BarAt(chart[pos].Time));
            // Chart positions run from the oldest bar and line indexes from the newest, so
            // position 0 is read at index n - 1.
            ASSERT_EQ(host->LineValue(0, n - 1 - pos), htf.High) << pos;
            ASSERT_EQ(host->LineValue(1, n - 1 - pos), htf.Low) << pos;
        }
        // A long timeframe may have fewer than 50 bars in this feed; then each bar of its series
        // has a body.
        const int32_t drawn = std::min(50, series.Count());
        EXPECT_EQ(host->Objects().Count(), drawn);
        for (int32_t i = 0; i < drawn; ++i) {
            const auto& htf = series.At(i);
            const auto* body = host->Objects().Find(BodyName(tf.Minutes, htf.Time));
            ASSERT_TRUE(body) << i;
            EXPECT_EQ(body->Price1, htf.Open);
            EXPECT_EQ(body->Price2, htf.Close);
            EXPECT_EQ(body->Time2, htf.Time + tf.Minutes / 1440.0);
            // A close equal to the open counts as bull, as with the hand-worked doji.
            EXPECT_EQ(body->Props.at(33), htf.Close >= htf.Open ? kBull : kBear);
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(MTFCandle, LiveReplayEndsWithTheLinesAndBodiesOfAFullRecalculation) {
    const auto bars = DaylightSavingFeed(5);
    for (int chart : {5, 15}) {
        SCOPED_TRACE(chart);
        auto run = ReplayAndFull(kCandle, bars, 5, chart, 100, {{"Candles to draw", "3000"}});
        ASSERT_TRUE(run.Live && run.Full);
        EXPECT_TRUE(vqxtest::SameBuffers(*run.Live, *run.Full));
        const auto& live = run.Live->Objects().All();
        const auto& full = run.Full->Objects().All();
        // Equal counts, together with finding each body of the full run by name in the live one,
        // exclude bodies left over from the replay as well as missing ones.
        ASSERT_EQ(live.size(), full.size());
        for (const auto& o : full) {
            const auto* l = run.Live->Objects().Find(o.Name);
            ASSERT_TRUE(l) << o.Name;
            EXPECT_EQ(l->Time1, o.Time1);
            EXPECT_EQ(l->Price1, o.Price1);
            EXPECT_EQ(l->Time2, o.Time2);
            EXPECT_EQ(l->Price2, o.Price2) << o.Name;
            EXPECT_EQ(l->Props, o.Props) << o.Name;
        }
        EXPECT_EQ(run.Live->Objects().DuplicatePlacements, 0);
        EXPECT_EQ(run.Live->Objects().MissingTargets, 0);
        EXPECT_NO_VIOLATIONS(*run.Live);
    }
}

TEST(MTFCandle, WithoutChartObjectSlotsOnlyTheLinesAppear) {
    standin::THostOptions options;
    options.NoChartObjects = true;
    auto bare = vqxtest::Load(kCandle, options);
    auto full = vqxtest::Load(kCandle);
    ASSERT_TRUE(bare && full);
    vqxtest::RunFull(*bare, vqxtest::Bars(kQuarterRows), 15);
    vqxtest::RunFull(*full, vqxtest::Bars(kQuarterRows), 15);
    EXPECT_TRUE(vqxtest::SameBuffers(*bare, *full));
    EXPECT_EQ(bare->Objects().Count(), 0);
    // Done is called before the violations are checked, so its cleanup is also covered on a host
    // without object slots.
    bare->Done();
    EXPECT_NO_VIOLATIONS(*bare);
}

TEST(MTFCandle, IndexesOutsideTheChartWriteNothing) { stftest::ExpectIndexOutsideChartWritesNothing(kCandle, {}); }

}  // namespace
