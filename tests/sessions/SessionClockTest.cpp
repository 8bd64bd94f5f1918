// The session clock: one histogram bar per bar for the market it belongs to,
// and a mark where the Japan date changes.
#include <gtest/gtest.h>

#include <algorithm>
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

const char* kClock = "Velmor-SessionClock-QX";
// The values are the plugin's line indexes. SessionLine walks from TokyoLine to OverlapLine, so
// the five session lines must stay together, and JSTDayLine, which holds 1.15 and not 1.0, must
// stay outside that range.
enum { TokyoLine, LondonLine, NewYorkLine, SydneyLine, OverlapLine, JSTDayLine };
constexpr double kBlank = 2147483647.0;

// The one session line holding 1.0 at a bar (-1 for none); the others blank.
int SessionLine(const standin::THost& host, int32_t index) {
    int line = -1;
    for (int l = TokyoLine; l <= OverlapLine; ++l) {
        const double v = host.LineValue(l, index);
        if (v == 1.0) {
            EXPECT_EQ(line, -1) << "two lines at bar " << index;
            line = l;
        } else {
            EXPECT_EQ(v, kBlank) << "line " << l << " at bar " << index;
        }
    }
    return line;
}

// The same prices are used for each bar, as the lines checked here depend on the bar's time alone.
// Times are given oldest first, while the host counts bars from the newest, so entry k of n
// becomes bar index n - 1 - k.
std::vector<TBar> BarsAt(const std::vector<int64_t>& minutes) {
    std::vector<TBar> bars;
    for (int64_t m : minutes) bars.push_back({standin::FromMinutes(m), 1.1, 1.1002, 1.0998, 1.1001, 10});
    return bars;
}

std::vector<TBar> HourlyUTC(const char* first, int hours) {
    std::vector<int64_t> minutes;
    for (int h = 0; h < hours; ++h) minutes.push_back(standin::MinutesOf(At(first)) + 60 * h);
    return BarsAt(minutes);
}

// The market and the settings are in place before the one full recalculation, so its lines already
// reflect both. A failed load comes back as a null pointer, which is why callers check the result
// before they use it.
std::unique_ptr<standin::THost> ClockOn(const std::vector<TBar>& bars, int basePeriod,
                                        const std::vector<std::pair<std::string, std::string>>& settings) {
    auto host = vqxtest::Load(kClock);
    if (!host) return host;
    host->SetMarket(standin::TMarket(bars, basePeriod), basePeriod);
    Set(*host, settings);
    standin::FullRecalculation(*host);
    return host;
}

// Half-open test in local minutes: the start hour belongs to the session, the end hour does not.
// Hours 8 to 16 take minutes 480 up to 959. Equal hours give an empty session and not a full day.
bool Within(int start, int end, int minute) {
    if (start == end) return false;
    if (start < end) return start * 60 <= minute && minute < end * 60;
    // A start after the end crosses midnight, so either side will do: with 22 to 6, minute 1380
    // passes the first test and minute 300 the second. A start of 24 makes the first test false
    // for the whole day, minutes 0 to 1439, and leaves the hours before the end.
    return minute >= start * 60 || minute < end * 60;
}

// The line a bar at a UTC minute belongs to with the default hours.
int ExpectedLine(int64_t utc, bool overlap = true) {
    // Each market is tested on its own local clock; Tokyo has no summer time and stays at 9. On
    // 2024-01-15 at 07:00 UTC Tokyo reads 16:00 and is open, London reads 07:00 and is closed, and
    // Sydney reads 18:00, its excluded end.
    const bool tokyo = Within(9, 17, LocalMinute(utc, 9));
    const bool london = Within(8, 16, LocalMinute(utc, LondonOffset(utc)));
    const bool newYork = Within(8, 17, LocalMinute(utc, NewYorkOffset(utc)));
    const bool sydney = Within(9, 18, LocalMinute(utc, SydneyOffset(utc)));
    // The order of these tests is the priority when sessions overlap. New York comes before
    // London, so a bar inside both is New York's once the overlap line is off; Sydney gets what no
    // other market claims.
    if (overlap && london && newYork) return OverlapLine;
    if (newYork) return NewYorkLine;
    if (london) return LondonLine;
    if (tokyo) return TokyoLine;
    if (sydney) return SydneyLine;
    return -1;
}

// With detection off the manual offset applies, and its default of 0 makes bar times count as UTC.
// The tests can then use hand-picked bars that hold no weekend to detect an offset from.
const std::vector<std::pair<std::string, std::string>> kUTCManual = {{"Auto detect from week open", "false"}};

TEST(SessionClock, RegistersSixLinesInAFixedScalePane) {
    auto host = vqxtest::Load(kClock);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor SessionClock (QX)");
    EXPECT_EQ(r.Pane, 1);
    ASSERT_TRUE(r.ScaleBounds);
    EXPECT_EQ(*r.ScaleBounds, std::make_pair(0.0, 1.3));
    EXPECT_EQ(r.BlankMarker, kBlank);
    EXPECT_EQ(r.LineCount, 6);
    ASSERT_EQ(r.Buffers.size(), 6u);
    const struct {
        const char* caption;
        int kind, width;
        uint32_t color;
    } looks[] = {{"Tokyo", 1, 5, 0xC07000},    {"London", 1, 5, 0x00A0E0},
                 {"New York", 1, 5, 0x00A000}, {"Sydney", 1, 5, 0xA000A0},
                 {"London x NY overlap", 1, 5, 0x0000E0}, {"JST day", 3, 2, 0x404040}};
    ASSERT_EQ(r.Lines.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Lines[i].BufferHandle, r.Buffers[i]);
        ASSERT_TRUE(r.Lines[i].Look);
        EXPECT_EQ(r.Lines[i].Look->DrawKind, looks[i].kind);
        EXPECT_EQ(r.Lines[i].Look->PenStyle, 0);
        EXPECT_EQ(r.Lines[i].Look->Width, looks[i].width);
        EXPECT_EQ(r.Lines[i].Look->Color, looks[i].color);
        EXPECT_EQ(r.Lines[i].Caption, looks[i].caption);
        EXPECT_EQ(r.Lines[i].Glyph.has_value(), i == 5);
    }
    EXPECT_EQ(r.Lines[5].Glyph->Code, 124);
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Data time zone", "Markets", "Hours (each market local time)",
                                                  "Extras"}));
    // Compared by position as well as by name, so a setting inserted or moved in the plugin has to
    // be matched here. Row 1, the UTC offset, is the one number with bounds of -12 to 14; the
    // other numbers are hours from 0 to 24.
    const struct {
        const char* name;
        int kind;
        const char* value;
        const char* group;
    } settings[] = {
        {"Auto detect from week open", 4, "true", "Data time zone"},
        {"Data UTC offset (when auto is off)", 1, "0", "Data time zone"},
        {"Show Tokyo", 4, "true", "Markets"},
        {"Show London", 4, "true", "Markets"},
        {"Show New York", 4, "true", "Markets"},
        {"Show Sydney", 4, "true", "Markets"},
        {"Tokyo start", 1, "9", "Hours (each market local time)"},
        {"Tokyo end", 1, "17", "Hours (each market local time)"},
        {"London start", 1, "8", "Hours (each market local time)"},
        {"London end", 1, "16", "Hours (each market local time)"},
        {"New York start", 1, "8", "Hours (each market local time)"},
        {"New York end", 1, "17", "Hours (each market local time)"},
        {"Sydney start", 1, "9", "Hours (each market local time)"},
        {"Sydney end", 1, "18", "Hours (each market local time)"},
        {"Highlight London x NY overlap", 4, "true", "Extras"},
        {"Show JST day separator", 4, "true", "Extras"},
    };
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    for (size_t i = 0; i < std::size(settings); ++i) {
        SCOPED_TRACE(settings[i].name);
        EXPECT_EQ(r.Settings[i].Name, settings[i].name);
        EXPECT_EQ(r.Settings[i].Kind, settings[i].kind);
        EXPECT_EQ(r.Settings[i].Group, settings[i].group);
        EXPECT_EQ(host->SettingText(settings[i].name), settings[i].value);
        if (settings[i].kind == 1) {
            ASSERT_TRUE(r.Settings[i].Bounds);
            const auto expected = i == 1 ? std::make_pair(-12.0, 14.0) : std::make_pair(0.0, 24.0);
            EXPECT_EQ(*r.Settings[i].Bounds, expected);
        }
    }
    const std::vector<std::string> head = {"SetIndicatorCaption Velmor SessionClock (QX)", "SetIndicatorPane 1",
                                           "SetScaleBounds 0 1.3", "SetBlankValue 2147483647", "SetLineCount 6"};
    ASSERT_GE(r.Calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(r.Calls.begin(), r.Calls.begin() + head.size()), head);
}

TEST(SessionClock, TheMarketOfABarOnHandCheckedHours) {
    // Listed oldest first, so the 07:00 bar is index 3 and the July bar is index 0. Each of the
    // four times belongs to a different line.
    const auto bars = BarsAt({standin::MinutesOf(At("2024-01-15 07:00")), standin::MinutesOf(At("2024-01-15 08:00")),
                              standin::MinutesOf(At("2024-01-15 23:00")), standin::MinutesOf(At("2024-07-15 13:00"))});
    auto host = ClockOn(bars, 1, kUTCManual);
    ASSERT_TRUE(host);
    EXPECT_EQ(SessionLine(*host, 3), TokyoLine);    // Tokyo 16:00, London 07:00 not yet
    EXPECT_EQ(SessionLine(*host, 2), LondonLine);   // Tokyo ended at 17:00, London 08:00
    EXPECT_EQ(SessionLine(*host, 1), SydneyLine);   // Sydney 10:00 summer time, alone
    EXPECT_EQ(SessionLine(*host, 0), OverlapLine);  // London 14:00 and New York 09:00
    ChangeSettings(*host, {{"Highlight London x NY overlap", "false"}}, nullptr);
    EXPECT_EQ(SessionLine(*host, 0), NewYorkLine);
    EXPECT_NO_VIOLATIONS(*host);
}

// Bars that open exactly on the hour fall inside the session that starts at
// that hour, whatever the last bit of their time.
TEST(SessionClock, WholeHourBarsOfAWinterAndASummerWeek) {
    // In the last two weeks the markets are not all on the same season: from 25 March 2024 New
    // York is already on summer time while London changes on the 31st, and from 28 October London
    // is back on winter time while New York changes on 3 November.
    for (const char* monday : {"2024-01-08 00:00", "2024-07-08 00:00", "2024-03-25 00:00", "2024-10-28 00:00"}) {
        SCOPED_TRACE(monday);
        const auto bars = HourlyUTC(monday, 24 * 7);
        auto host = ClockOn(bars, 60, kUTCManual);
        ASSERT_TRUE(host);
        const auto n = static_cast<int32_t>(bars.size());
        for (int32_t i = 0; i < n; ++i) {
            const int64_t utc = standin::MinutesOf(bars[static_cast<size_t>(n - 1 - i)].Time);
            ASSERT_EQ(SessionLine(*host, i), ExpectedLine(utc)) << standin::FormatDateTime(standin::FromMinutes(utc));
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(SessionClock, TheJapanDateChangesAtFifteenUTC) {
    // 15:00 UTC is midnight in Japan. The list sets 14:59 beside 15:00 for the change itself, and
    // leaves a gap from 16:00 to 14:00 the next day, which is 01:00 and 23:00 of one Japan date,
    // where no mark may appear.
    std::vector<int64_t> minutes;
    for (const char* t : {"2024-01-15 13:00", "2024-01-15 14:00", "2024-01-15 14:59", "2024-01-15 15:00",
                          "2024-01-15 15:01", "2024-01-15 16:00", "2024-01-16 14:00", "2024-01-16 15:00"})
        minutes.push_back(standin::MinutesOf(At(t)));
    auto host = ClockOn(BarsAt(minutes), 1, kUTCManual);
    ASSERT_TRUE(host);
    const std::vector<double> marks = vqxtest::Line(*host, JSTDayLine);
    // Newest first: entry 0 is 16 January 15:00 and entry 4 is 15 January 15:00. The bars one
    // minute and one hour after the change stay blank, since just the first bar of a new date is
    // marked.
    EXPECT_EQ(marks, (std::vector<double>{1.15, kBlank, kBlank, kBlank, 1.15, kBlank, kBlank, kBlank}));
    ChangeSettings(*host, {{"Show JST day separator", "false"}}, nullptr);
    EXPECT_EQ(vqxtest::Line(*host, JSTDayLine), std::vector<double>(8, kBlank));

    // The oldest bar never gets the mark, even on a date change.
    auto single = ClockOn(BarsAt({standin::MinutesOf(At("2024-01-15 15:00"))}), 1, kUTCManual);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->LineValue(JSTDayLine, 0), kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

// The same market at the same moment, whatever clock the feed is stamped in.
// A Sydney or Tokyo clock closes the week on Saturday morning; Sydney's
// shifts by an hour in the weekends of 6 April and 5 October 2024.
TEST(SessionClock, FeedsInOtherClocksGiveTheSameLinesAsUTC) {
    using Zone = standin::TDataTimeZone;
    const struct {
        const char* start;
        int weeks;
        std::vector<Zone> zones;
    } cases[] = {
        {"2024-01-06 00:00", 3, {Zone::BrokerUSDst, Zone::NewYork, Zone::Tokyo, Zone::EET, Zone::Sydney}},
        {"2024-03-23 00:00", 4, {Zone::Sydney, Zone::Tokyo}},
        {"2024-09-21 00:00", 4, {Zone::Sydney}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        standin::TSampleOptions options;
        options.StartUTC = At(c.start);
        options.Weeks = c.weeks;
        options.PeriodMinutes = 15;
        options.Zone = Zone::UTC;
        auto utc = vqxtest::Load(kClock);
        ASSERT_TRUE(utc);
        vqxtest::RunFull(*utc, standin::GenerateSample(options), 15);
        for (auto zone : c.zones) {
            options.Zone = zone;
            auto host = vqxtest::Load(kClock);
            ASSERT_TRUE(host);
            vqxtest::RunFull(*host, standin::GenerateSample(options), 15);
            // Both samples start at the same UTC moment, so bar i must mean the same moment in
            // both; with different bar counts the comparison of buffers below would say nothing.
            ASSERT_EQ(host->ChartBarCount(), utc->ChartBarCount());
            EXPECT_TRUE(vqxtest::SameBuffers(*host, *utc)) << "zone " << static_cast<int>(zone);
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
}

// Each rule, in its own pass, decides a one-hour window that only the right
// season puts a bar into: the bar a minute before each boundary and the bar
// at it must agree with the test's own dates.
TEST(SessionClock, DaylightSavingBoundariesFrom2007To2030) {
    std::vector<int64_t> minutes;
    for (int year = 2007; year <= 2030; ++year)
        for (double b : {USStart(year), USEnd(year), EUStart(year), EUEnd(year), AUEnd(year), AUStart(year)}) {
            minutes.push_back(standin::MinutesOf(b) - 1);
            minutes.push_back(standin::MinutesOf(b));
        }
    // The boundaries are collected by rule and not by date, with the American change in November
    // ahead of the European one in March, while bars must run oldest first. Equal times would be
    // two bars at one moment, so they are merged.
    std::sort(minutes.begin(), minutes.end());
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    const auto bars = BarsAt(minutes);
    const struct {
        const char* market;
        int line, standardOffset;
        int (*offset)(int64_t);
    } rules[] = {{"New York", NewYorkLine, -5, NewYorkOffset},
                 {"London", LondonLine, 0, LondonOffset},
                 {"Sydney", SydneyLine, 10, SydneyOffset}};
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.market);
        // This is the local standard hour at 00:00 UTC: 19 for New York at -5, 0 for London and 10
        // for Sydney. With New York at 19 to 20, 00:00 UTC reads 19:00 in winter and falls inside,
        // but 20:00 in summer and falls outside; a minute earlier it is the other way round, 18:59
        // outside and 19:59 inside.
        const int window = (rule.standardOffset + 24) % 24;  // the boundary's hour in standard time
        std::vector<std::pair<std::string, std::string>> settings = kUTCManual;
        for (const char* market : {"Tokyo", "London", "New York", "Sydney"})
            settings.push_back({std::string("Show ") + market, market == std::string(rule.market) ? "true" : "false"});
        settings.push_back({std::string(rule.market) + " start", std::to_string(window)});
        settings.push_back({std::string(rule.market) + " end", std::to_string(window + 1)});
        auto host = ClockOn(bars, 1, settings);
        ASSERT_TRUE(host);
        const auto n = static_cast<int32_t>(bars.size());
        int checked = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int64_t utc = minutes[static_cast<size_t>(n - 1 - i)];
            const bool active = Within(window, window + 1, LocalMinute(utc, rule.offset(utc)));
            ASSERT_EQ(SessionLine(*host, i), active ? rule.line : -1)
                << standin::FormatDateTime(standin::FromMinutes(utc));
            ++checked;
        }
        // 24 years with 6 boundaries and 2 bars each make 288. A smaller number would mean that
        // some of these times coincided and were merged.
        EXPECT_EQ(checked, 24 * 12);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(SessionClock, NoMarketShownOrEqualHoursLeaveEveryBarBlank) {
    const auto bars = HourlyUTC("2024-01-08 00:00", 48);
    auto none = ClockOn(bars, 60,
                        {{"Auto detect from week open", "false"}, {"Show Tokyo", "false"}, {"Show London", "false"},
                         {"Show New York", "false"}, {"Show Sydney", "false"}});
    ASSERT_TRUE(none);
    for (int32_t i = 0; i < 48; ++i) EXPECT_EQ(SessionLine(*none, i), -1);

    // The pairs include both limits of the setting, 0 and 24, as well as ordinary hours. 24 to 24
    // must give nothing, just like 9 to 9.
    auto equal = ClockOn(bars, 60,
                         {{"Auto detect from week open", "false"}, {"Tokyo start", "9"}, {"Tokyo end", "9"},
                          {"London start", "0"}, {"London end", "0"}, {"New York start", "24"},
                          {"New York end", "24"}, {"Sydney start", "18"}, {"Sydney end", "18"}});
    ASSERT_TRUE(equal);
    for (int32_t i = 0; i < 48; ++i) EXPECT_EQ(SessionLine(*equal, i), -1);
    EXPECT_NO_VIOLATIONS(*equal);
}

// The hours are compared as set: an end at 24 closes at midnight, a start at
// 24 never opens, and a start after the end crosses midnight.
TEST(SessionClock, HoursAtTwentyFourAndAcrossMidnight) {
    // One January day, when London's clock equals UTC, so bar i opens at London hour 23 - i. From
    // 22 to 24 leaves the hours 22 and 23, which are bars 1 and 0.
    const auto bars = HourlyUTC("2024-01-08 00:00", 24);
    auto host = ClockOn(bars, 60,
                        {{"Auto detect from week open", "false"}, {"Show Tokyo", "false"}, {"Show Sydney", "false"},
                         {"Show New York", "false"}, {"London start", "22"}, {"London end", "24"}});
    ASSERT_TRUE(host);
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(SessionLine(*host, i), 23 - i >= 22 ? LondonLine : -1) << i;
    ChangeSettings(*host, {{"London start", "20"}, {"London end", "3"}}, nullptr);
    for (int32_t i = 0; i < 24; ++i) {
        const int hour = 23 - i;
        EXPECT_EQ(SessionLine(*host, i), hour >= 20 || hour < 3 ? LondonLine : -1) << hour;
    }
    // No hour of the day reaches 24, so what is left is the part after midnight: hours 0 to 5,
    // bars 23 down to 18.
    ChangeSettings(*host, {{"London start", "24"}, {"London end", "6"}}, nullptr);
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(SessionLine(*host, i), 23 - i < 6 ? LondonLine : -1) << i;
    EXPECT_NO_VIOLATIONS(*host);
}

// Also where a week's Saturday bars carry the next week's key: a Sydney
// clock across the April switch, a Tokyo clock with a Monday holiday.
TEST(SessionClock, AnyCallingOrderGivesTheSameLines) {
    standin::TSampleOptions broker;
    broker.PeriodMinutes = 30;
    broker.Weeks = 2;
    standin::TSampleOptions sydney = broker;
    sydney.StartUTC = At("2024-03-23 00:00");
    sydney.Weeks = 4;
    sydney.Zone = standin::TDataTimeZone::Sydney;
    standin::TSampleOptions tokyo = sydney;
    tokyo.Zone = standin::TDataTimeZone::Tokyo;
    tokyo.Holiday = true;
    for (const auto& options : {broker, sydney, tokyo}) {
        SCOPED_TRACE(static_cast<int>(options.Zone));
        const auto bars = standin::GenerateSample(options);
        auto forward = vqxtest::Load(kClock);
        auto backward = vqxtest::Load(kClock);
        ASSERT_TRUE(forward && backward);
        vqxtest::RunFull(*forward, bars, 30);
        backward->SetMarket(standin::TMarket(bars, 30), 30);
        // Index 0 is the newest bar, so each bar is calculated before the older ones. The result
        // must not rely on state that an oldest-first run would have left behind.
        for (int32_t i = 0; i < backward->ChartBarCount(); ++i) backward->Calculate(i);
        EXPECT_TRUE(vqxtest::SameBuffers(*forward, *backward));
        EXPECT_NO_VIOLATIONS(*backward);
    }
}

// A live replay of the chart's first week has no weekend behind it and
// nothing after it yet: the offset stays 0 there, where a full recalculation
// takes the next week's opening (+3 on the broker clock from 10 March 2024,
// though the first week ran at +2). The week's last bar is calculated again
// as bar 1 when the opening arrives, and takes it then; from there on both
// agree.
TEST(SessionClock, ALiveReplayOfTheFirstWeekKeepsOffsetZeroUntilAWeekOpens) {
    standin::TSampleOptions options;
    options.Weeks = 2;
    options.PeriodMinutes = 60;
    const auto bars = standin::GenerateSample(options);
    // Becomes the oldest-first index of the second week's first bar, the first one to follow a gap
    // of more than 1.5 days. The loop has no other end, so the sample must hold a weekend.
    size_t open = 1;
    while (bars[open].Time - bars[open - 1].Time <= 1.5) ++open;
    auto full = vqxtest::Load(kClock);
    auto live = vqxtest::Load(kClock);
    ASSERT_TRUE(full && live);
    vqxtest::RunFull(*full, bars, 60);
    live->SetMarket(standin::TMarket(bars, 60), 60);
    standin::LiveReplay(*live, {1, 3});
    const auto n = static_cast<int32_t>(bars.size());
    for (int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(n - 1 - i);
        const int64_t data = standin::MinutesOf(bars[k].Time);
        SCOPED_TRACE(standin::FormatDateTime(bars[k].Time));
        ASSERT_EQ(SessionLine(*full, i), ExpectedLine(data - 3 * 60));
        // Bar open - 1, the first week's last, already has k + 1 equal to open and so is expected
        // at +3; the bars before it stay at 0.
        ASSERT_EQ(SessionLine(*live, i), ExpectedLine(k + 1 < open ? data : data - 3 * 60));
    }
    // size - open is the newest-first index of bar open - 1, because size - 1 - (open - 1) is the
    // same number. Bars with a higher index are the older ones that kept offset 0 and are left out
    // of the comparison.
    const auto weekOpen = static_cast<int32_t>(bars.size() - open);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full, [&](int, int32_t bar) { return bar > weekOpen; }));
    // Without that exception the two runs must differ, which shows that it is really needed.
    EXPECT_FALSE(vqxtest::SameBuffers(*live, *full));
    EXPECT_NO_VIOLATIONS(*live);
}

}  // namespace
