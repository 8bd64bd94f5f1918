// Japan-time labels under the bars and the clock beside the newest bar, all
// of them chart objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BarTable.h"
#include "DateTime.h"
#include "PluginRun.h"
#include "SessionTestSupport.h"

namespace {

using standin::TBar;
using vqxtest::At;
using namespace sessiontest;

const char* kJapan = "Velmor-JapanTime-QX";
// The clock's name starts with this prefix too, so a search by prefix returns it among the labels
// and label checks have to skip it.
const std::string kPrefix = "vmjt_";
const std::string kClockName = "vmjt_clock";
constexpr double kBlank = 2147483647.0;

// Name and Time come from the bar's time as the data gives it; only Text is in Japan time.
struct TExpectedLabel {
    std::string Name, Text;
    double Time, Price;
};

// Intervals of a day or more give the date alone. Shorter ones give the time, with the date in
// front at midnight: 00:00 on 12 March reads "3/12 00:00" hourly but "3/12" daily.
std::string LabelText(int64_t jstMinutes, int interval) {
    const standin::TCivilTime t = standin::DecodeDateTime(standin::FromMinutes(jstMinutes));
    char text[32];
    if (interval >= 1440)
        std::snprintf(text, sizeof text, "%d/%d", t.Month, t.Day);
    else if (t.Hour == 0 && t.Minute == 0)
        std::snprintf(text, sizeof text, "%d/%d 00:00", t.Month, t.Day);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", t.Hour, t.Minute);
    return text;
}

// The first bar of every slot of Japan time, the newest and the oldest bar
// excepted, at most `max` of them (the newest); oldest first.
std::vector<TExpectedLabel> ExpectedLabels(const std::vector<TBar>& bars, const std::vector<int>& offsets,
                                           int interval, size_t max = 3000) {
    const size_t n = bars.size();
    // Taking off the offset gives UTC, and 540 minutes more give Japan time. A 10:00 bar in data
    // at UTC+2 becomes 600 - 120 + 540 = 1020, which is 17:00.
    auto jst = [&](size_t j) { return standin::MinutesOf(bars[j].Time) - offsets[j] * 60 + 540; };
    // Plain division rounds toward zero, which would put minutes -1 and 1 into the same slot; this
    // rounds down, so -1 over 60 gives -1.
    auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && (a < 0)); };
    std::vector<TExpectedLabel> labels;
    // Written as j + 1 < n because n is unsigned: n - 1 would wrap to a huge number for an empty
    // list.
    for (size_t j = 1; j + 1 < n; ++j) {
        // The slot is compared with that of the previous bar, so when no bar stands at the exact
        // start of a slot, the first one inside it takes the label.
        if (floorDiv(jst(j), interval) == floorDiv(jst(j - 1), interval)) continue;
        double range = 0;
        int count = 0;
        // Counts down from bar j itself to at most 19 older ones. The decrement inside the test
        // lets k reach 0 without wrapping, and near the oldest bar the average simply covers fewer
        // bars.
        for (size_t k = j + 1; k-- > 0 && count < 20;) {
            range += bars[k].High - bars[k].Low;
            ++count;
        }
        labels.push_back({kPrefix + std::to_string(standin::MinutesOf(bars[j].Time)), LabelText(jst(j), interval),
                          bars[j].Time, bars[j].Low - 0.8 * (range / count)});
    }
    // The list is oldest first, so cutting at the front keeps the newest: five labels with a
    // maximum of 3 lose the first two.
    if (labels.size() > max) labels.erase(labels.begin(), labels.end() - static_cast<std::ptrdiff_t>(max));
    return labels;
}

// Checks the full set of names before any detail, so a surplus label fails as surely as a missing
// one. The clock is left out and has its own checks.
void ExpectLabels(const standin::THost& host, const std::vector<TExpectedLabel>& expected, int fontSize = 9,
                  uint32_t color = 0x404040) {
    std::vector<std::string> names;
    for (const auto* object : host.Objects().WithPrefix(kPrefix))
        if (object->Name != kClockName) names.push_back(object->Name);
    std::vector<std::string> expectedNames;
    for (const auto& label : expected) expectedNames.push_back(label.Name);
    // A mismatch ends this function here, so each lookup below finds its object and the pointer
    // can be used without a test.
    ASSERT_EQ(names, expectedNames);
    for (const auto& label : expected) {
        const standin::TChartObject* object = host.Objects().Find(label.Name);
        SCOPED_TRACE(label.Name + " " + standin::FormatDateTime(label.Time));
        EXPECT_EQ(object->Kind, 11);
        EXPECT_EQ(object->Text, label.Text);
        EXPECT_EQ(object->Time1, label.Time);
        // The plugin may add up the ranges in another order, which can change the last bits of the
        // price.
        EXPECT_NEAR(object->Price1, label.Price, 1e-12);
        EXPECT_EQ(object->FontSize, fontSize);
        EXPECT_EQ(object->FontName, "Arial");
        EXPECT_EQ(object->TextColor, color);
        EXPECT_EQ(object->Props.size(), 1u);
        EXPECT_EQ(object->Props.at(22), 2.0);
    }
}

// Month and day have no leading zeros, hours and minutes do, as in "JST 3/11 10:10".
std::string ClockText(int64_t jstMinutes) {
    const standin::TCivilTime t = standin::DecodeDateTime(standin::FromMinutes(jstMinutes));
    char text[40];
    std::snprintf(text, sizeof text, "JST %d/%d %02d:%02d", t.Month, t.Day, t.Hour, t.Minute);
    return text;
}

// Market and settings go in before the one full calculation, so the objects found afterwards
// reflect both. If the plugin does not load, the result is null and callers must test it first.
std::unique_ptr<standin::THost> JapanOn(const std::vector<TBar>& bars, int basePeriod,
                                        const std::vector<std::pair<std::string, std::string>>& settings = {},
                                        standin::THostOptions options = {}) {
    auto host = vqxtest::Load(kJapan, options);
    if (!host) return host;
    host->SetMarket(standin::TMarket(bars, basePeriod), basePeriod);
    Set(*host, settings);
    standin::FullRecalculation(*host);
    return host;
}

// Makes five-minute bars in the given zone. The default start is a Saturday, and two or three
// weeks from it take in the United States clock change of 10 March 2024.
TFeed Feed(standin::TDataTimeZone zone, const char* startUTC = "2024-03-02 00:00", int weeks = 3) {
    standin::TSampleOptions options;
    options.StartUTC = At(startUTC);
    options.Weeks = weeks;
    options.PeriodMinutes = 5;
    options.Zone = zone;
    return ZoneFeed("feed", options);
}

// The comparison adds 1 for each label and 0 for the clock.
size_t LabelCount(const standin::THost& host) {
    size_t n = 0;
    for (const auto* object : host.Objects().WithPrefix(kPrefix)) n += object->Name != kClockName;
    return n;
}

TEST(JapanTime, RegistersOneHiddenLineAndItsSettings) {
    auto host = vqxtest::Load(kJapan);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Japan Time (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    EXPECT_EQ(r.LineCount, 1);
    ASSERT_EQ(r.Buffers.size(), 1u);
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_EQ(r.Lines[0].BufferHandle, r.Buffers[0]);
    EXPECT_EQ(r.Lines[0].Look->DrawKind, 10);
    EXPECT_EQ(r.Lines[0].Look->PenStyle, 0);
    EXPECT_EQ(r.Lines[0].Look->Width, 1);
    EXPECT_EQ(r.Lines[0].Look->Color, 0u);
    EXPECT_FALSE(r.Lines[0].Caption || r.Lines[0].Glyph || r.Lines[0].Offset);
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Labels", "Data time zone"}));
    const struct {
        const char* name;
        int kind;
        const char* value;
        const char* group;
    } settings[] = {
        {"Label every", 5, "0", "Labels"},
        {"Max labels", 1, "300", "Labels"},
        {"Font size", 1, "9", "Labels"},
        {"Text color", 11, "0x404040", "Labels"},
        {"Show clock beside last bar", 4, "true", "Labels"},
        {"Auto detect from week open", 4, "true", "Data time zone"},
        {"Data UTC offset (when auto is off)", 1, "0", "Data time zone"},
    };
    // The loop below indexes both lists together, so the counts have to agree before it starts.
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    for (size_t i = 0; i < std::size(settings); ++i) {
        SCOPED_TRACE(settings[i].name);
        EXPECT_EQ(r.Settings[i].Name, settings[i].name);
        EXPECT_EQ(r.Settings[i].Kind, settings[i].kind);
        EXPECT_EQ(r.Settings[i].Group, settings[i].group);
    }
    // The setting stores an index into this list, so the order matters: the default of 0 checked
    // below means "Auto".
    EXPECT_EQ(r.Settings[0].Choices, (std::vector<std::string>{"Auto", "15 min", "30 min", "1 hour", "2 hours",
                                                               "3 hours", "6 hours", "12 hours", "1 day"}));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(r.Settings[0].Variable), 0);
    EXPECT_EQ(r.Settings[1].Bounds, std::make_pair(1.0, 3000.0));
    EXPECT_EQ(r.Settings[2].Bounds, std::make_pair(6.0, 24.0));
    EXPECT_EQ(r.Settings[6].Bounds, std::make_pair(-12.0, 14.0));
    // Defaults are read through the pointers the plugin registered, each cast to the type its
    // setting has, and so are valid only while the host keeps the plugin loaded.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(r.Settings[3].Variable), 0x404040u);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(r.Settings[1].Variable), 300);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(r.Settings[2].Variable), 9);
}

// Every label reads its bar's Japan time, which takes the detected offset of
// the bar's week: the labels show the offset each feed was found to have.
TEST(JapanTime, HourlyLabelsReadJapanTimeInEveryFeed) {
    std::vector<TFeed> feeds = {Feed(standin::TDataTimeZone::BrokerUSDst), Feed(standin::TDataTimeZone::NewYork),
                                Feed(standin::TDataTimeZone::Tokyo), Feed(standin::TDataTimeZone::EET),
                                Feed(standin::TDataTimeZone::BrokerUSDst, "2024-10-19 00:00")};
    standin::TSampleOptions east;
    east.StartUTC = At("2024-03-02 00:00");
    east.Weeks = 3;
    east.PeriodMinutes = 5;
    feeds.push_back(FixedOffsetFeed("UTC+13", east, 13));
    // Sydney closes the week on Saturday morning and shifts in the weekends of 6 April and 5 October.
    feeds.push_back(Feed(standin::TDataTimeZone::Sydney, "2024-03-23 00:00", 4));
    feeds.push_back(Feed(standin::TDataTimeZone::Sydney, "2024-09-21 00:00", 4));
    // These names follow the order in which the feeds were added: five in the initial list, then
    // the fixed offset, then the two Sydney ones. A feed added above needs its name at the same
    // place.
    const char* names[] = {"broker spring", "New York", "Tokyo", "EET", "broker autumn", "UTC+13",
                           "Sydney, April", "Sydney, October"};
    for (size_t f = 0; f < feeds.size(); ++f) {
        SCOPED_TRACE(names[f]);
        const TFeed& feed = feeds[f];
        // 3000 is the highest limit the setting accepts and also the default of ExpectedLabels, so
        // both sides cut at the same number.
        auto host = JapanOn(feed.Bars, 5, {{"Label every", "1 hour"}, {"Max labels", "3000"}});
        ASSERT_TRUE(host);
        const auto offsets = SearchedOffsets(feed);
        ExpectLabels(*host, ExpectedLabels(feed.Bars, offsets, 60));
        const standin::TChartObject* clock = host->Objects().Find(kClockName);
        ASSERT_TRUE(clock);
        // The newest bar takes its own offset, the last in the list, which after a clock change
        // differs from that of the first weeks.
        EXPECT_EQ(clock->Text, ClockText(standin::MinutesOf(feed.Bars.back().Time) - offsets.back() * 60 + 540));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(JapanTime, LabelsAtExactHoursAndAtJapanMidnight) {
    // A UTC feed: 01:00 UTC is 10:00 in Japan, 15:00 UTC on 11 March is 00:00 on 12 March.
    const TFeed feed = Feed(standin::TDataTimeZone::UTC);
    auto host = JapanOn(feed.Bars, 5, {{"Label every", "1 hour"}, {"Max labels", "3000"}});
    ASSERT_TRUE(host);
    // Labels are looked up by the minutes of the data time, here UTC, and not by the Japan time
    // they show.
    const auto* ten = host->Objects().Find(kPrefix + std::to_string(standin::MinutesOf(At("2024-03-12 01:00"))));
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->Text, "10:00");
    const auto* midnight = host->Objects().Find(kPrefix + std::to_string(standin::MinutesOf(At("2024-03-11 15:00"))));
    ASSERT_TRUE(midnight);
    EXPECT_EQ(midnight->Text, "3/12 00:00");
    // These bars fall between 10:05 and 10:55 in Japan, inside the slot that the 10:00 bar has
    // already labelled.
    for (const char* between : {"2024-03-12 01:05", "2024-03-12 01:30", "2024-03-12 01:55"})
        EXPECT_EQ(host->Objects().Find(kPrefix + std::to_string(standin::MinutesOf(At(between)))), nullptr);
    EXPECT_NO_VIOLATIONS(*host);
}

// Daily bars and "Auto": one label a week, counted from Saturday 00:00 in
// Japan, reading month/day without leading zeros.
TEST(JapanTime, DailyChartLabelsTheFirstBarOfEachJapanWeek) {
    std::vector<TBar> bars;
    // Daily bars from Saturday 24 February to 20 March. The first Saturday is the oldest bar and
    // gets no label, and 23 March is not reached, which leaves three weeks to label.
    for (int d = 0; d < 26; ++d) bars.push_back({At("2024-02-24") + d, 1.1, 1.102, 1.098, 1.1, 100});
    auto host = JapanOn(bars, 1440);
    ASSERT_TRUE(host);
    std::vector<std::string> texts;
    for (const auto* object : host->Objects().WithPrefix(kPrefix))
        if (object->Name != kClockName) texts.push_back(object->Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"3/2", "3/9", "3/16"}));
    // With an offset of 0 each bar reads 09:00 in Japan on its own date, so the date in the text
    // equals the bar's. The interval of 10080 minutes is one week.
    ExpectLabels(*host, ExpectedLabels(bars, std::vector<int>(bars.size(), 0), 10080));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(JapanTime, AutoIntervalFollowsTheChartPeriod) {
    const TFeed feed = Feed(standin::TDataTimeZone::UTC, "2024-03-02 00:00", 2);
    const auto offsets = SearchedOffsets(feed);
    // Pairs of chart period and the label interval "Auto" must choose for it, both in minutes.
    for (const auto& [period, interval] : {std::pair{5, 120}, std::pair{15, 360}, std::pair{60, 1440}}) {
        SCOPED_TRACE(period);
        std::vector<TBar> bars;
        std::vector<int> barOffsets;
        // Keeps the five-minute bars that stand on a multiple of the period, without merging the
        // others into them. Each offset is copied along with its bar, since ExpectedLabels reads
        // the two lists by the same index.
        for (size_t i = 0; i < feed.Bars.size(); ++i)
            if (standin::MinutesOf(feed.Bars[i].Time) % period == 0) {
                bars.push_back(feed.Bars[i]);
                barOffsets.push_back(offsets[i]);
            }
        auto host = JapanOn(bars, period);
        ASSERT_TRUE(host);
        ExpectLabels(*host, ExpectedLabels(bars, barOffsets, interval, 300));
    }
}

TEST(JapanTime, ALabelStandsBelowItsBarByEightTenthsOfTheAverageRange) {
    std::vector<TBar> bars;
    for (int i = 0; i < 40; ++i) {
        // Ranges repeat as 0.0010, 0.0011 and 0.0012, so an average over the wrong bars or the
        // wrong number of bars gives a different price.
        const double range = 0.0010 + 0.0001 * (i % 3);
        bars.push_back({At("2024-03-11 00:00") + i / 24.0, 1.1, 1.1 + range, 1.1, 1.1, 10});
    }
    // With detection off and the offset left at 0, hourly bars each open a slot, so every bar but
    // the newest and the oldest has a label.
    auto host = JapanOn(bars, 60, {{"Label every", "1 hour"}, {"Auto detect from week open", "false"}});
    ASSERT_TRUE(host);
    // Bar index 5: the mean over bar indexes 5 to 24.
    double sum = 0;
    // Bar index b is position 39 - b in the list. The twenty ranges add up to 0.0219, which puts
    // the label at 1.1 - 0.8 * 0.001095 = 1.099124.
    for (int b = 5; b <= 24; ++b) sum += 0.0010 + 0.0001 * ((39 - b) % 3);
    const auto* label = host->Objects().Find(kPrefix + std::to_string(standin::MinutesOf(bars[34].Time)));
    ASSERT_TRUE(label);
    EXPECT_NEAR(label->Price1, 1.1 - 0.8 * sum / 20, 1e-12);
    // Bar index 30: only ten bars from it to the oldest.
    sum = 0;
    for (int b = 30; b <= 38; ++b) sum += 0.0010 + 0.0001 * ((39 - b) % 3);
    // The oldest bar, index 39, completes the ten. Their sum is 0.0109, so the label stands at 1.1
    // - 0.8 * 0.00109 = 1.099128; dividing by 20 here would put it too high.
    sum += 0.0010 + 0.0001 * (0 % 3);
    const auto* old = host->Objects().Find(kPrefix + std::to_string(standin::MinutesOf(bars[9].Time)));
    ASSERT_TRUE(old);
    EXPECT_NEAR(old->Price1, 1.1 - 0.8 * sum / 10, 1e-12);

    // Flat bars: the label sits at the low itself.
    for (auto& bar : bars) bar.High = bar.Low;
    auto flat = JapanOn(bars, 60, {{"Label every", "1 hour"}, {"Auto detect from week open", "false"}});
    ASSERT_TRUE(flat);
    // An average range of zero takes nothing off the low, so the price can be compared exactly.
    EXPECT_EQ(flat->Objects().Find(kPrefix + std::to_string(standin::MinutesOf(bars[20].Time)))->Price1, 1.1);
    EXPECT_NO_VIOLATIONS(*flat);
}

// One new bar labels bar 1 only when it opens a slot; a tick changes only the
// clock; two new bars at once rebuild every label.
TEST(JapanTime, NewBarsAndTicksAddAtMostOneLabelAndJumpsRebuild) {
    const TFeed feed = Feed(standin::TDataTimeZone::UTC, "2024-03-02 00:00", 2);
    auto host = vqxtest::Load(kJapan);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(feed.Bars, 5), 5);
    Set(*host, {{"Label every", "30 min"}, {"Max labels", "3000"}});
    standin::TMarket& market = host->Market();
    const auto n = static_cast<int32_t>(feed.Bars.size());
    const int32_t start = n - 60;
    // Holds back the last 60 bars, which the loop then adds one at a time as a live chart would.
    market.ShowFirst(start);
    standin::FullRecalculation(*host);
    const auto offsets = SearchedOffsets(feed);
    int appended = 0;
    for (int32_t k = start; k < n; ++k) {
        host->ResetCallCounts();
        const auto ticks = standin::TicksOf(feed.Bars[static_cast<size_t>(k)], 3);
        // The first tick opens the new bar. The chart has to be synchronised before the calls, so
        // that index 1 is the bar just completed and index 0 the new one.
        market.AppendBase(ticks.front());
        host->SyncChart();
        host->Calculate(1);
        host->Calculate(0);
        // Bar 1 is the bar just completed, oldest-first position k - 1.
        const int64_t slot1 = (standin::MinutesOf(feed.Bars[k - 1].Time) + 540) / 30;
        const int64_t slot2 = (standin::MinutesOf(feed.Bars[k - 2].Time) + 540) / 30;
        // The feed is in UTC, so adding 540 is enough. A bar at 10:30 in Japan has slot 21 and the
        // one before it slot 20, which asks for one label; 10:35 after 10:30 asks for none.
        const uint64_t expected = slot1 != slot2 ? 1 : 0;
        appended += static_cast<int>(expected);
        // Only the label may be placed: a clock drawn anew with each bar would raise this count.
        ASSERT_EQ(host->CallCount("PlaceChartObject"), expected) << k;
        ASSERT_EQ(host->CallCount("RemoveChartObject"), 0u) << k;
        host->ResetCallCounts();
        // Starts at 1 because the first tick has already opened the bar. Each later tick sets one
        // text, the clock's.
        for (size_t t = 1; t < ticks.size(); ++t) {
            market.UpdateNewestBase(ticks[t]);
            host->Calculate(0);
        }
        ASSERT_EQ(host->CallCount("PlaceChartObject") + host->CallCount("RemoveChartObject"), 0u);
        ASSERT_EQ(host->CallCount("SetChartObjectText"), ticks.size() - 1);
        const auto* clock = host->Objects().Find(kClockName);
        // After the last tick the clock has moved to the bar's final close and stands at the bar's
        // time.
        ASSERT_EQ(clock->Price1, feed.Bars[static_cast<size_t>(k)].Close);
        ASSERT_EQ(clock->Time1, feed.Bars[static_cast<size_t>(k)].Time);
    }
    // If no bar had opened a slot, the counts above would have been checked against zero only.
    EXPECT_GT(appended, 0);
    std::vector<TBar> shown(feed.Bars.begin(), feed.Bars.end());
    // Labels added one by one must equal the set worked out over the whole feed.
    ExpectLabels(*host, ExpectedLabels(shown, offsets, 30));

    // Two bars at once: every label and the clock removed and drawn again.
    market.ShowFirst(n - 2);
    standin::FullRecalculation(*host);
    // One more than the labels, for the clock, which a rebuild removes and draws again as well.
    const auto before = LabelCount(*host) + 1;
    host->ResetCallCounts();
    market.ShowFirst(n);
    host->SyncChart();
    host->Calculate(1);
    host->Calculate(0);
    EXPECT_EQ(host->CallCount("RemoveChartObject"), before);
    EXPECT_EQ(host->CallCount("PlaceChartObject"), LabelCount(*host) + 1);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(JapanTime, AFullListDropsItsOldestLabelFirst) {
    const TFeed feed = Feed(standin::TDataTimeZone::UTC, "2024-03-02 00:00", 2);
    auto host = vqxtest::Load(kJapan);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(feed.Bars, 5), 5);
    Set(*host, {{"Label every", "15 min"}, {"Max labels", "3"}});
    standin::TMarket& market = host->Market();
    const auto n = static_cast<int32_t>(feed.Bars.size());
    market.ShowFirst(n - 10);
    standin::FullRecalculation(*host);
    const std::vector<TBar> first(feed.Bars.begin(), feed.Bars.end() - 10);
    // These offsets cover the whole feed while the first comparison uses ten bars fewer. Both
    // start at the oldest bar, so the surplus entries at the end are not read.
    const auto offsets = SearchedOffsets(feed);
    ExpectLabels(*host, ExpectedLabels(first, offsets, 15, 3));
    for (int32_t k = n - 10; k < n; ++k) {
        const auto before = NamesWithPrefix(*host, kPrefix);
        market.AppendBase(feed.Bars[static_cast<size_t>(k)]);
        host->SyncChart();
        host->Calculate(1);
        host->Calculate(0);
        const auto after = NamesWithPrefix(*host, kPrefix);
        ASSERT_EQ(LabelCount(*host), 3u);
        // A quarter of an hour holds three five-minute bars, so many steps add no label and leave
        // the names as they were.
        if (after != before) {
            // The oldest label is gone; the new one is the newest.
            EXPECT_EQ(std::find(after.begin(), after.end(), before.front()), after.end());
            EXPECT_EQ(after.back(), kPrefix + std::to_string(standin::MinutesOf(feed.Bars[k - 1].Time)));
        }
    }
    ExpectLabels(*host, ExpectedLabels(feed.Bars, offsets, 15, 3));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(JapanTime, TheClockShowsTheNewestBarsOpenInJapanTime) {
    const TFeed feed = Feed(standin::TDataTimeZone::NewYork, "2024-03-02 00:00", 2);
    auto host = JapanOn(feed.Bars, 5, {{"Font size", "12"}, {"Text color", "0x102030"}});
    ASSERT_TRUE(host);
    const auto* clock = host->Objects().Find(kClockName);
    ASSERT_TRUE(clock);
    const auto offsets = SearchedOffsets(feed);
    EXPECT_EQ(clock->Kind, 11);
    EXPECT_EQ(clock->Text, ClockText(standin::MinutesOf(feed.Bars.back().Time) - offsets.back() * 60 + 540));
    EXPECT_EQ(clock->Time1, feed.Bars.back().Time);
    EXPECT_EQ(clock->Price1, feed.Bars.back().Close);
    // The clock is written two sizes larger than the labels: a setting of 12 gives 14 here and 12
    // in the label check below.
    EXPECT_EQ(clock->FontSize, 14);
    EXPECT_EQ(clock->FontName, "Arial");
    EXPECT_EQ(clock->TextColor, 0x102030u);
    EXPECT_TRUE(clock->Props.empty());
    // No interval or maximum was set, so the defaults apply: "Auto" gives 120 minutes on a
    // five-minute chart, with at most 300 labels.
    ExpectLabels(*host, ExpectedLabels(feed.Bars, offsets, 120, 300), 12, 0x102030);

    // Switching the clock off has to remove the one already drawn while the labels stay.
    ChangeSettings(*host, {{"Show clock beside last bar", "false"}}, nullptr);
    EXPECT_EQ(host->Objects().Find(kClockName), nullptr);
    EXPECT_GT(LabelCount(*host), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(JapanTime, DoneRemovesEveryLabelAndTheClockAndNothingElse) {
    const TFeed feed = Feed(standin::TDataTimeZone::BrokerUSDst, "2024-03-02 00:00", 2);
    auto host = vqxtest::Load(kJapan);
    ASSERT_TRUE(host);
    // Near misses of the prefix: other case, cut short, without the underscore, or with the prefix
    // later in the name. A looser match during removal would delete one of them.
    const auto foreign =
        PlaceForeignObjects(*host, {"my note", "VMJT_1", "vmsr_1_65000000", "vmj", "vmjt", "a vmjt_1"});
    host->SetMarket(standin::TMarket(feed.Bars, 5), 5);
    standin::FullRecalculation(*host);
    // Makes sure that Done has many labels to remove.
    EXPECT_GT(LabelCount(*host), 50u);
    ASSERT_TRUE(host->HasDone());
    host->Done();
    std::vector<std::string> left;
    for (const auto& object : host->Objects().All()) left.push_back(object.Name);
    EXPECT_EQ(left, foreign);
    EXPECT_EQ(host->Objects().MissingTargets, 0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(JapanTime, WithoutChartObjectSlotsNothingIsShownAndNothingBreaks) {
    const TFeed feed = Feed(standin::TDataTimeZone::BrokerUSDst, "2024-03-02 00:00", 2);
    standin::THostOptions options;
    options.NoChartObjects = true;
    auto host = JapanOn(feed.Bars, 5, {{"Max labels", "5"}}, options);
    ASSERT_TRUE(host);
    standin::TReplayOptions replay;
    // The last 300 five-minute bars are replayed live. They span about twelve two-hour slots, more
    // than the limit of 5 labels.
    replay.StartBaseBars = static_cast<int32_t>(feed.Bars.size()) - 300;
    standin::LiveReplay(*host, replay);
    host->Done();
    EXPECT_EQ(host->Objects().Count(), 0);
    // The hidden line still gets one blank for each bar, whether or not objects can be drawn.
    EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(feed.Bars.size(), kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(JapanTime, FewerThanThreeBarsDrawNothingUntilTheThird) {
    const auto bars = vqxtest::Bars({{"2024-03-11 01:00", 1.1, 1.101, 1.099, 1.1, 1},
                                     {"2024-03-11 01:05", 1.1, 1.101, 1.099, 1.1, 1},
                                     {"2024-03-11 01:10", 1.1, 1.101, 1.099, 1.1, 1}});
    auto host = vqxtest::Load(kJapan);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(bars, 5), 5);
    // Two bars are only a newest and an oldest one, neither of which can take a label, and the
    // clock has to stay away as well.
    host->Market().ShowFirst(2);
    standin::FullRecalculation(*host);
    EXPECT_EQ(host->Objects().Count(), 0);
    EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(2, kBlank));
    host->Market().ShowFirst(3);
    host->SyncChart();
    host->Calculate(1);
    host->Calculate(0);
    // The third bar brings the clock. The middle bar, 10:05 in Japan, shares its two-hour slot
    // with the 10:00 bar and so opens none.
    ASSERT_TRUE(host->Objects().Find(kClockName));
    EXPECT_EQ(host->Objects().Find(kClockName)->Text, "JST 3/11 10:10");
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
