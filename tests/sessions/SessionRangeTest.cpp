// The session range: hidden session ranges, breakout arrows and one box per
// session, created, moved and removed by name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BarTable.h"
#include "DateTime.h"
#include "PluginRun.h"
#include "SessionTestSupport.h"

namespace {

using standin::TBar;
using vqxtest::At;
using vqxtest::TRow;
using namespace sessiontest;

const char* kRange = "Velmor-SessionRange-QX";
const std::string kPrefix = "vmsr_";
constexpr double kBlank = 2147483647.0;
enum { UpLine, DownLine };
// The order is the layout of the hidden buffers, six in a row per market, and Hidden adds the
// value as an offset. For a disabled market the two price fields are blank, while the flags and
// the start time are 0.
enum TField { HighField, LowField, BrokeUpField, BrokeDownField, InSessionField, StartTimeField };

// A market's hidden buffer by bar index, newest first.
std::vector<double> Hidden(const standin::THost& host, int market, TField field) {
    // Buffers 0 and 1 are the visible arrow lines, hence the 2. Markets count from 1: London's
    // high is 2 + 6 + 0 = 8 and New York's start time is 2 + 12 + 5 = 19, the last of the twenty
    // buffers.
    return host.BufferByBarIndex(host.Registration().Buffers[static_cast<size_t>(2 + (market - 1) * 6 + field)]);
}

// The sessions and arrows worked out from the bars: a session is a run of
// bars inside the market's hours, each less than half a day after the one
// before; after it, the first close beyond its range is marked, the newest
// bar excepted.
struct THours {
    bool Enabled;
    int Start, End;
};
struct TModelSession {
    // Both ends are included, so a session of one bar has First equal to Last, and the search for
    // a breakout starts at Last + 1.
    size_t First, Last;  // oldest first
    double High, Low;
};
// Sessions is indexed by market - 1. The three markets write into the same Up and Down, which hold
// the range level that was broken and not the bar's close, or kBlank where there is no mark.
struct TModel {
    std::vector<TModelSession> Sessions[3];
    std::vector<double> Up, Down;  // oldest first
};

int MarketOffset(int market, int64_t utc) {
    return market == 1 ? 9 : market == 2 ? LondonOffset(utc) : NewYorkOffset(utc);
}

// Hours are folded onto one day, so 24 becomes 0. That makes 0 to 24 equal hours and therefore an
// empty session, not a full day, while 20 to 24 runs from minute 1200 to midnight through the
// wrapping branch. The end minute is excluded.
bool InHours(int minute, int startHour, int endHour) {
    const int start = startHour * 60 % 1440, end = endHour * 60 % 1440;
    if (start == end) return false;
    return start < end ? start <= minute && minute < end : minute >= start || minute < end;
}

const THours kDefaultHours[3] = {{true, 9, 17}, {true, 8, 16}, {true, 8, 17}};

// offsets holds, for each bar, the hours its data clock runs ahead of UTC, and must be as long as
// bars. The work goes in passes per market: mark the bars inside the hours, join them into
// sessions, then look for breakouts between one session and the next.
TModel Model(const std::vector<TBar>& bars, const std::vector<int>& offsets, const THours (&hours)[3] = kDefaultHours) {
    TModel model;
    const size_t n = bars.size();
    model.Up.assign(n, kBlank);
    model.Down.assign(n, kBlank);
    for (int market = 1; market <= 3; ++market) {
        const THours& h = hours[market - 1];
        if (!h.Enabled) continue;
        std::vector<bool> inside(n);
        for (size_t i = 0; i < n; ++i) {
            const int64_t utc = standin::MinutesOf(bars[i].Time) - offsets[i] * 60;
            inside[i] = InHours(LocalMinute(utc, MarketOffset(market, utc)), h.Start, h.End);
        }
        auto& sessions = model.Sessions[market - 1];
        for (size_t i = 0; i < n; ++i) {
            if (!inside[i]) continue;
            // Being next to each other in the list is not enough: after a weekend two bars can
            // both lie inside the hours and still belong to different sessions, so a step of 0.5
            // days or more starts a new one. When the test passes, bar i - 1 has already put a
            // session into the list, so back() is valid.
            if (i > 0 && inside[i - 1] && bars[i].Time - bars[i - 1].Time < 0.5) {
                auto& s = sessions.back();
                s.Last = i;
                s.High = std::max(s.High, bars[i].High);
                s.Low = std::min(s.Low, bars[i].Low);
            } else {
                sessions.push_back({i, i, bars[i].High, bars[i].Low});
            }
        }
        for (size_t k = 0; k < sessions.size(); ++k) {
            // The search stops where the same market's next session begins, since from there on
            // its new range counts. The newest session is searched up to the last bar.
            const size_t to = k + 1 < sessions.size() ? sessions[k + 1].First : n;
            bool up = false, down = false;
            for (size_t j = sessions[k].Last + 1; j < to; ++j) {
                // The comparison is strict, so a close at the high is no breakout. Up and down
                // have their own flags: one session can give one mark in each direction, as in the
                // hand-worked test.
                if (!up && bars[j].Close > sessions[k].High) {
                    up = true;
                    // Markets are taken in the order 1 to 3 and write to the same slot, so when
                    // two break out on one bar the later market's level stays. The last bar is
                    // passed over, as its close can still change on a live chart.
                    if (j + 1 < n) model.Up[j] = sessions[k].High;
                }
                if (!down && bars[j].Close < sessions[k].Low) {
                    down = true;
                    if (j + 1 < n) model.Down[j] = sessions[k].Low;
                }
            }
        }
    }
    return model;
}

std::vector<double> NewestFirst(std::vector<double> v) { return {v.rbegin(), v.rend()}; }

std::string BoxName(int market, double start) {
    return kPrefix + std::to_string(market) + "_" + std::to_string(standin::MinutesOf(start));
}

// The boxes on the chart are exactly the newest `limit` sessions per market.
void ExpectBoxes(const standin::THost& host, const std::vector<TBar>& bars, const TModel& model, int periodMinutes,
                 size_t limit = 60, bool filled = true) {
    const uint32_t border[3] = {0xC07000, 0x0080E0, 0x0000C0};
    const uint32_t fill[3] = {0xF8E8D8, 0xD8ECFC, 0xE0E0FC};
    size_t expected = 0;
    for (int market = 1; market <= 3; ++market) {
        const auto& sessions = model.Sessions[market - 1];
        // Sessions run oldest first, so the newest ones are at the end: with 7 sessions and a
        // limit of 2 the check starts at index 5. The comparison comes first because the sizes are
        // unsigned, and 1 - 2 would wrap to a huge number.
        const size_t from = sessions.size() > limit ? sessions.size() - limit : 0;
        for (size_t k = from; k < sessions.size(); ++k) {
            const TModelSession& s = sessions[k];
            const std::string name = BoxName(market, bars[s.First].Time);
            SCOPED_TRACE(name + " " + standin::FormatDateTime(bars[s.First].Time));
            const standin::TChartObject* box = host.Objects().Find(name);
            ++expected;
            // The session was counted before this check, so a missing box also shows in the total
            // below. The failure is recorded and the loop goes on, which names each missing box in
            // one run and keeps the null pointer from being used.
            if (!box) {
                ADD_FAILURE() << "no box";
                continue;
            }
            EXPECT_EQ(box->Kind, 13);
            EXPECT_EQ(box->Time1, bars[s.First].Time);
            EXPECT_EQ(box->Price1, s.High);
            // A box ends where its last bar ends: that bar's opening time plus one period, 15 /
            // 1440 of a day for 15-minute bars. The comparison is exact, so even a different
            // rounding of the same moment would fail.
            EXPECT_EQ(box->Time2, bars[s.Last].Time + periodMinutes / 1440.0);
            EXPECT_EQ(box->Price2, s.Low);
            EXPECT_EQ(box->Time3, 0.0);
            EXPECT_EQ(box->Price3, 0.0);
            EXPECT_EQ(box->Props.at(8), 1.0);
            EXPECT_EQ(box->Props.at(6), static_cast<double>(border[market - 1]));
            EXPECT_EQ(box->Props.at(32), filled ? 1.0 : 0.0);
            EXPECT_EQ(box->Props.count(33), filled ? 1u : 0u);
            if (filled) {
                EXPECT_EQ(box->Props.at(33), static_cast<double>(fill[market - 1]));
            }
        }
    }
    // The loop above finds boxes that are missing; this total finds those that are left over, such
    // as one of a session beyond the limit.
    EXPECT_EQ(host.Objects().WithPrefix(kPrefix).size(), expected);
}

std::unique_ptr<standin::THost> RangeOn(const std::vector<TBar>& bars, int basePeriod,
                                        const std::vector<std::pair<std::string, std::string>>& settings = {},
                                        standin::THostOptions options = {}) {
    auto host = vqxtest::Load(kRange, options);
    if (!host) return host;
    host->SetMarket(standin::TMarket(bars, basePeriod), basePeriod);
    Set(*host, settings);
    standin::FullRecalculation(*host);
    return host;
}

const std::vector<std::pair<std::string, std::string>> kUTC = {{"Auto detect data time zone", "false"}};
std::vector<std::pair<std::string, std::string>> UTCWith(std::vector<std::pair<std::string, std::string>> more) {
    more.insert(more.begin(), kUTC.begin(), kUTC.end());
    return more;
}

TFeed BrokerWeeks(const char* startUTC, int weeks, int period = 15) {
    standin::TSampleOptions options;
    options.StartUTC = At(startUTC);
    options.Weeks = weeks;
    options.PeriodMinutes = period;
    options.Zone = standin::TDataTimeZone::BrokerUSDst;
    return ZoneFeed("broker", options);
}

TEST(SessionRange, RegistersTwoArrowLinesEighteenHiddenBuffersAndItsSettings) {
    auto host = vqxtest::Load(kRange);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Session Range (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    EXPECT_EQ(r.LineCount, 2);
    ASSERT_EQ(r.Buffers.size(), 20u);
    ASSERT_EQ(r.Lines.size(), 2u);
    const struct {
        const char* caption;
        uint32_t color;
        int glyph;
    } lines[] = {{"Break Up", 0x00A000, 233}, {"Break Down", 0x0000FF, 234}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.Lines[i].BufferHandle, r.Buffers[i]);
        EXPECT_EQ(r.Lines[i].Look->DrawKind, 3);
        EXPECT_EQ(r.Lines[i].Look->PenStyle, 0);
        EXPECT_EQ(r.Lines[i].Look->Width, 2);
        EXPECT_EQ(r.Lines[i].Look->Color, lines[i].color);
        EXPECT_EQ(r.Lines[i].Glyph->Code, lines[i].glyph);
        EXPECT_EQ(r.Lines[i].Glyph->Extra1, 0);
        EXPECT_EQ(r.Lines[i].Caption, lines[i].caption);
        EXPECT_FALSE(r.Lines[i].Offset);
    }
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Tokyo (Japan time)", "London (London time)",
                                                  "New York (New York time)", "Common"}));
    const struct {
        const char* name;
        const char* value;
        double low, high;  // low > high: no bounds
    } settings[] = {
        {"Tokyo enabled", "true", 1, 0},       {"Tokyo start hour", "9", 0, 24},   {"Tokyo end hour", "17", 0, 24},
        {"London enabled", "true", 1, 0},      {"London start hour", "8", 0, 24},  {"London end hour", "16", 0, 24},
        {"NY enabled", "true", 1, 0},          {"NY start hour", "8", 0, 24},      {"NY end hour", "17", 0, 24},
        {"Boxes per market", "60", 1, 500},    {"Fill boxes", "true", 1, 0},       {"Show breakout arrows", "true", 1, 0},
        {"Auto detect data time zone", "true", 1, 0}, {"Data UTC offset (when auto is off)", "0", -12, 14},
    };
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    for (size_t i = 0; i < std::size(settings); ++i) {
        SCOPED_TRACE(settings[i].name);
        EXPECT_EQ(r.Settings[i].Name, settings[i].name);
        EXPECT_EQ(host->SettingText(settings[i].name), settings[i].value);
        if (settings[i].low <= settings[i].high)
            EXPECT_EQ(r.Settings[i].Bounds, std::make_pair(settings[i].low, settings[i].high));
        else
            EXPECT_FALSE(r.Settings[i].Bounds);
    }
    EXPECT_EQ(r.Settings[12].Group, "Common");
}

// Worked by hand: Tokyo only, UTC data, its session 00:00 to 08:00 UTC.
TEST(SessionRange, BreakoutsOfAHandWorkedTokyoSession) {
    const auto bars = vqxtest::Bars({
        {"2024-01-08 00:00", 1.1000, 1.1005, 1.0995, 1.1002, 1}, {"2024-01-08 01:00", 1.1002, 1.1010, 1.0998, 1.1004, 1},
        {"2024-01-08 02:00", 1.1004, 1.1006, 1.0990, 1.0992, 1}, {"2024-01-08 03:00", 1.0992, 1.1000, 1.0991, 1.0999, 1},
        {"2024-01-08 04:00", 1.0999, 1.1003, 1.0996, 1.1001, 1}, {"2024-01-08 05:00", 1.1001, 1.1004, 1.0997, 1.1000, 1},
        {"2024-01-08 06:00", 1.1000, 1.1002, 1.0995, 1.0998, 1}, {"2024-01-08 07:00", 1.0998, 1.1001, 1.0994, 1.1000, 1},
        {"2024-01-08 08:00", 1.1000, 1.1015, 1.0999, 1.1010, 1},  // at the high: no breakout
        {"2024-01-08 09:00", 1.1010, 1.1014, 1.1008, 1.1011, 1},  // first close above: up at 1.1010
        {"2024-01-08 10:00", 1.1011, 1.1032, 1.1010, 1.1030, 1},  // above again: nothing
        {"2024-01-08 11:00", 1.1030, 1.1031, 1.0985, 1.0989, 1},  // first close below: down at 1.0990
        {"2024-01-08 12:00", 1.0989, 1.0990, 1.0940, 1.0950, 1},
        {"2024-01-09 00:00", 1.0950, 1.0960, 1.0945, 1.0955, 1},  // the next session, afresh
        {"2024-01-09 01:00", 1.0955, 1.0958, 1.0950, 1.0957, 1},
        {"2024-01-09 08:00", 1.0957, 1.0990, 1.0956, 1.0985, 1},  // up at 1.0960
        {"2024-01-09 09:00", 1.0985, 1.0986, 1.0890, 1.0900, 1},  // the newest bar: never marked
    });
    const auto settings = UTCWith({{"London enabled", "false"}, {"NY enabled", "false"}});
    auto host = RangeOn(bars, 60, settings);
    ASSERT_TRUE(host);
    // Seventeen bars, newest first: entry 7 is 09:00 on the 8th, entry 5 is 11:00 and entry 1 is
    // 08:00 on the 9th. Entry 0 closes at 1.0900, below the second session's low of 1.0945, and
    // stays blank because it is the newest bar.
    std::vector<double> up(17, kBlank), down(17, kBlank);
    up[7] = 1.1010;
    down[5] = 1.0990;
    up[1] = 1.0960;
    EXPECT_EQ(vqxtest::Line(*host, UpLine), up);
    EXPECT_EQ(vqxtest::Line(*host, DownLine), down);
    const auto high = Hidden(*host, 1, HighField), brokeUp = Hidden(*host, 1, BrokeUpField);
    const auto inSession = Hidden(*host, 1, InSessionField), start = Hidden(*host, 1, StartTimeField);
    // Entry 4 is 12:00, after the session: the range and the flag are kept, while the start time
    // is back to 0. Entry 3 opens the next session, so its high is that bar's own 1.0960 and its
    // flag is cleared. Entry 8 is the 08:00 bar, whose close just equals the high.
    EXPECT_EQ(high[4], 1.1010);  // carried after the session
    EXPECT_EQ(brokeUp[4], 1.0);
    EXPECT_EQ(brokeUp[8], 0.0);
    EXPECT_EQ(high[3], 1.0960);
    EXPECT_EQ(inSession[3], 1.0);
    EXPECT_EQ(start[3], At("2024-01-09 00:00"));
    EXPECT_EQ(start[4], 0.0);
    EXPECT_EQ(brokeUp[3], 0.0);
    EXPECT_EQ(Hidden(*host, 2, HighField), std::vector<double>(17, kBlank));  // London off

    const TModel model = Model(bars, std::vector<int>(bars.size(), 0),
                               {{true, 9, 17}, {false, 8, 16}, {false, 8, 17}});
    EXPECT_EQ(NewestFirst(model.Up), up);  // the reference agrees with the hand
    ExpectBoxes(*host, bars, model, 60);
    ASSERT_EQ(host->Objects().Count(), 2);

    // Arrows off: no marks, the flags set all the same; on again: the same marks.
    ChangeSettings(*host, {{"Show breakout arrows", "false"}}, nullptr);
    EXPECT_EQ(vqxtest::Line(*host, UpLine), std::vector<double>(17, kBlank));
    EXPECT_EQ(vqxtest::Line(*host, DownLine), std::vector<double>(17, kBlank));
    EXPECT_EQ(Hidden(*host, 1, BrokeUpField), brokeUp);
    ChangeSettings(*host, {{"Show breakout arrows", "true"}}, nullptr);
    EXPECT_EQ(vqxtest::Line(*host, UpLine), up);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(SessionRange, TwoMarketsBreakingOnTheSameBarLeaveTheLaterMarketsHigh) {
    const auto bars = vqxtest::Bars({
        {"2024-01-08 00:00", 1.1010, 1.1020, 1.1000, 1.1010, 1}, {"2024-01-08 01:00", 1.1010, 1.1015, 1.1001, 1.1005, 1},
        {"2024-01-08 02:00", 1.1005, 1.1012, 1.1002, 1.1006, 1}, {"2024-01-08 03:00", 1.1006, 1.1008, 1.1003, 1.1005, 1},
        {"2024-01-08 04:00", 1.1005, 1.1009, 1.1004, 1.1006, 1}, {"2024-01-08 05:00", 1.1006, 1.1008, 1.1004, 1.1005, 1},
        {"2024-01-08 06:00", 1.1005, 1.1007, 1.1004, 1.1006, 1}, {"2024-01-08 07:00", 1.1006, 1.1008, 1.1004, 1.1007, 1},
        {"2024-01-08 08:00", 1.1007, 1.1030, 1.1006, 1.1025, 1},  // above Tokyo's 1.1020 and London's 1.1009
        {"2024-01-08 09:00", 1.1025, 1.1026, 1.1010, 1.1020, 1},
    });
    // London's hours cover the 03:00 and 04:00 bars, whose highs of 1.1008 and 1.1009 give its
    // range. No close from 05:00 to 07:00 goes beyond 1.1009, so its first breakout falls on the
    // 08:00 bar together with Tokyo's.
    auto host = RangeOn(bars, 60, UTCWith({{"London start hour", "3"}, {"London end hour", "5"}, {"NY enabled", "false"}}));
    ASSERT_TRUE(host);
    // Both markets share the one up line and London's level is the one that stays, so 1.1009 is
    // expected and not 1.1020. Each market's own flag is still set, so Tokyo's breakout is on
    // record although its level is not shown.
    EXPECT_EQ(host->LineValue(UpLine, 1), 1.1009);
    EXPECT_EQ(Hidden(*host, 1, BrokeUpField)[1], 1.0);
    EXPECT_EQ(Hidden(*host, 2, BrokeUpField)[1], 1.0);
    EXPECT_EQ(host->Objects().Find(BoxName(2, At("2024-01-08 03:00")))->Price1, 1.1009);
    EXPECT_NO_VIOLATIONS(*host);
}

// A London session from 22:00 to 06:00 crosses midnight; interrupted by the
// weekend it starts a new range on Sunday evening.
TEST(SessionRange, ASessionAcrossMidnightAndTheWeekend) {
    std::vector<TRow> rows;
    const char* times[] = {"2024-01-12 20:00", "2024-01-12 21:00", "2024-01-12 22:00", "2024-01-12 23:00",
                           "2024-01-14 22:00", "2024-01-14 23:00", "2024-01-15 00:00", "2024-01-15 01:00",
                           "2024-01-15 02:00", "2024-01-15 03:00", "2024-01-15 04:00", "2024-01-15 05:00",
                           "2024-01-15 06:00", "2024-01-15 07:00"};
    for (int i = 0; i < 14; ++i) {
        // The middle moves through 0, 5, 3, 1, 6, 4 and 2 thousandths and the high grows a little
        // with each row, so no two bars share a high, and a range taken from the wrong bars is
        // noticed.
        const double mid = 1.10 + 0.001 * ((i * 5) % 7);
        rows.push_back({times[i], mid, mid + 0.0004 + 0.0001 * i, mid - 0.0003, mid + 0.0001, 1});
    }
    const auto bars = vqxtest::Bars(rows);
    auto host = RangeOn(bars, 60,
                        UTCWith({{"Tokyo enabled", "false"}, {"NY enabled", "false"}, {"London start hour", "22"},
                                 {"London end hour", "6"}}));
    ASSERT_TRUE(host);
    // Oldest first: Friday 22:00 is the first bar inside, Monday 05:00 the last, and 06:00 is
    // already outside. The flag alone does not show the break between the sessions; the start
    // times below do, because Friday 23:00 and Sunday 22:00 are 47 hours apart.
    EXPECT_EQ(NewestFirst(Hidden(*host, 2, InSessionField)),
              (std::vector<double>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    const auto start = NewestFirst(Hidden(*host, 2, StartTimeField));
    EXPECT_EQ(start[3], At("2024-01-12 22:00"));
    EXPECT_EQ(start[4], At("2024-01-14 22:00"));
    EXPECT_EQ(start[11], At("2024-01-14 22:00"));
    const TModel model =
        Model(bars, std::vector<int>(bars.size(), 0), {{false, 9, 17}, {true, 22, 6}, {false, 8, 17}});
    ASSERT_EQ(model.Sessions[1].size(), 2u);
    ExpectBoxes(*host, bars, model, 60);
    EXPECT_NO_VIOLATIONS(*host);
}

// Sessions, ranges and arrows over whole weeks of a broker feed, checked
// against the sessions worked out from each bar's true UTC time.
TEST(SessionRange, BoxesAndArrowsOverWholeWeeksOfFeeds) {
    standin::TSampleOptions newYork;
    newYork.StartUTC = At("2024-03-02 00:00");
    newYork.Weeks = 3;
    newYork.PeriodMinutes = 15;
    newYork.Zone = standin::TDataTimeZone::NewYork;
    // Sydney closes its week on Saturday morning and shifts in the weekend of 6 April.
    standin::TSampleOptions sydney = newYork;
    sydney.StartUTC = At("2024-03-23 00:00");
    sydney.Weeks = 4;
    sydney.Zone = standin::TDataTimeZone::Sydney;
    // The first broker feed lies wholly in winter time. The one from 19 October holds London's
    // change on the 27th and New York's on 3 November, with a week in between where the two
    // markets are an hour closer.
    const TFeed feeds[] = {BrokerWeeks("2024-01-06 00:00", 2), BrokerWeeks("2024-10-19 00:00", 3),
                           ZoneFeed("New York", newYork), ZoneFeed("Sydney", sydney)};
    for (const TFeed& feed : feeds) {
        SCOPED_TRACE(feed.Name + " from " + standin::FormatDateTime(feed.Bars.front().Time));
        auto host = RangeOn(feed.Bars, feed.BasePeriod);
        ASSERT_TRUE(host);
        const TModel model = Model(feed.Bars, SearchedOffsets(feed));
        // Makes sure the comparison is not hollow: with no sessions, blank lines and an empty
        // chart would agree as well. Two trading weeks of five days give the ten.
        for (const auto& sessions : model.Sessions) EXPECT_GE(sessions.size(), 10u);
        EXPECT_EQ(vqxtest::Line(*host, UpLine), NewestFirst(model.Up));
        EXPECT_EQ(vqxtest::Line(*host, DownLine), NewestFirst(model.Down));
        ExpectBoxes(*host, feed.Bars, model, feed.BasePeriod);
        EXPECT_NO_VIOLATIONS(*host);
        EXPECT_EQ(host->Objects().DuplicatePlacements, 0);
    }
}

TEST(SessionRange, ARedrawKeepsTheNewestBoxesOfEachMarket) {
    const TFeed feed = BrokerWeeks("2024-01-06 00:00", 2);
    auto host = RangeOn(feed.Bars, 15, {{"Boxes per market", "2"}});
    ASSERT_TRUE(host);
    const TModel model = Model(feed.Bars, SearchedOffsets(feed));
    ExpectBoxes(*host, feed.Bars, model, 15, 2);
    EXPECT_EQ(host->Objects().Count(), 6);

    // Disabling a market removes its boxes at the next full redraw; without
    // fill the new boxes are outlines.
    ChangeSettings(*host, {{"London enabled", "false"}, {"Fill boxes", "false"}}, nullptr);
    EXPECT_TRUE(NamesWithPrefix(*host, kPrefix + "2_").empty());
    TModel withoutLondon = model;
    withoutLondon.Sessions[1].clear();
    ExpectBoxes(*host, feed.Bars, withoutLondon, 15, 2, false);
    EXPECT_NO_VIOLATIONS(*host);
}

// The chart grows tick by tick: a tick moves the box of the session at bar 0,
// a new session places one box, and with a full list the oldest box goes first.
TEST(SessionRange, LiveTicksMoveBoxesAndNewSessionsEvictTheOldest) {
    const TFeed feed = BrokerWeeks("2024-01-06 00:00", 3);
    const auto n = static_cast<int32_t>(feed.Bars.size());
    int32_t secondWeek = 1;
    while (feed.Bars[static_cast<size_t>(secondWeek)].Time - feed.Bars[static_cast<size_t>(secondWeek - 1)].Time < 1.5)
        ++secondWeek;
    // Starts ten bars into the second week, so a weekend gap already lies behind the chart when
    // the ticks begin. Without one the live offset could differ from that of the full
    // recalculation, and the comparison of buffers at the end would not hold.
    const int32_t start = secondWeek + 10;
    const size_t limit = 2;

    auto host = vqxtest::Load(kRange);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(feed.Bars, 15), 15);
    Set(*host, {{"Boxes per market", "2"}});
    standin::TMarket& market = host->Market();
    market.ShowFirst(start);
    standin::FullRecalculation(*host);

    // An ASSERT inside the lambda leaves the lambda and not the test, so the loop below goes on
    // after a failure.
    auto checkBarZero = [&](const char* when) {
        for (int m = 1; m <= 3; ++m) {
            ASSERT_LE(NamesWithPrefix(*host, kPrefix + std::to_string(m) + "_").size(), limit) << when;
            if (Hidden(*host, m, InSessionField)[0] < 0.5) continue;
            // The hidden start time leads to the box name, so box and buffers are checked against
            // each other and not against the model. The right edge has to follow bar 0, at its
            // opening time plus 15 minutes.
            const standin::TChartObject* box = host->Objects().Find(BoxName(m, Hidden(*host, m, StartTimeField)[0]));
            ASSERT_TRUE(box) << when << " market " << m;
            ASSERT_EQ(box->Price1, Hidden(*host, m, HighField)[0]) << when;
            ASSERT_EQ(box->Price2, Hidden(*host, m, LowField)[0]) << when;
            ASSERT_EQ(box->Time2, host->ChartSeries()->At(0).Time + 15 / 1440.0) << when;
        }
    };
    checkBarZero("after the first drawing");
    host->ResetCallCounts();
    for (int32_t k = start; k < n; ++k) {
        const auto ticks = standin::TicksOf(feed.Bars[static_cast<size_t>(k)], 4);
        market.AppendBase(ticks.front());
        host->SyncChart();
        // The bar that was newest is now bar 1. It is calculated once more with its final prices,
        // which also gives it the arrow that is withheld from a newest bar, and bar 0 follows
        // after it.
        host->Calculate(1);
        host->Calculate(0);
        checkBarZero("new bar");
        for (size_t t = 1; t < ticks.size(); ++t) {
            market.UpdateNewestBase(ticks[t]);
            host->Calculate(0);
            checkBarZero("tick");
        }
    }
    const TModel model = Model(feed.Bars, SearchedOffsets(feed));
    uint64_t placed = 0, evicted = 0;
    for (const auto& sessions : model.Sessions) {
        // Sessions that began before the live part are already drawn, at most two per market; each
        // later one is placed once, and ticks just move it. With 6 before and 10 during, 2 are
        // drawn, 10 are placed and 2 + 10 - 2 = 10 are removed.
        size_t before = 0, during = 0;
        for (const auto& s : sessions) (s.First < static_cast<size_t>(start) ? before : during)++;
        const size_t drawn = std::min(before, limit);
        placed += during;
        evicted += drawn + during > limit ? drawn + during - limit : 0;
    }
    EXPECT_EQ(host->CallCount("PlaceChartObject"), placed);
    EXPECT_EQ(host->CallCount("RemoveChartObject"), evicted);
    ExpectBoxes(*host, feed.Bars, model, 15, limit);
    EXPECT_EQ(host->Objects().DuplicatePlacements, 0);
    EXPECT_EQ(host->Objects().MissingTargets, 0);

    // The live result is the full recalculation's.
    auto full = RangeOn(feed.Bars, 15, {{"Boxes per market", "2"}});
    ASSERT_TRUE(full);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *full));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(SessionRange, ABarCountThatJumpsOrShrinksRedrawsEveryBox) {
    const TFeed feed = BrokerWeeks("2024-01-06 00:00", 2);
    auto host = vqxtest::Load(kRange);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(feed.Bars, 15), 15);
    standin::TMarket& market = host->Market();
    const int32_t shown = static_cast<int32_t>(feed.Bars.size()) - 40;
    market.ShowFirst(shown);
    standin::FullRecalculation(*host);
    const auto boxes = static_cast<uint64_t>(NamesWithPrefix(*host, kPrefix).size());
    ASSERT_GT(boxes, 20u);

    host->ResetCallCounts();
    // One more bar is the ordinary step: nothing may be removed, and at most one new session per
    // market may place a box.
    market.ShowFirst(shown + 1);
    host->SyncChart();
    host->Calculate(1);
    host->Calculate(0);
    EXPECT_EQ(host->CallCount("RemoveChartObject"), 0u);
    EXPECT_LE(host->CallCount("PlaceChartObject"), 3u);

    host->ResetCallCounts();
    // Five bars arrive at once. This counts as a jump, so each box standing before is removed and
    // each session's box is placed again exactly once. Index 5 is the bar that was newest until
    // now.
    market.ShowFirst(shown + 6);
    host->SyncChart();
    const auto before = static_cast<uint64_t>(NamesWithPrefix(*host, kPrefix).size());
    for (int32_t i = 5; i >= 0; --i) host->Calculate(i);
    const auto after = static_cast<uint64_t>(NamesWithPrefix(*host, kPrefix).size());
    EXPECT_EQ(host->CallCount("RemoveChartObject"), before);
    EXPECT_EQ(host->CallCount("PlaceChartObject"), after);

    host->ResetCallCounts();
    market.ShowFirst(shown - 100);
    standin::FullRecalculation(*host);
    EXPECT_EQ(host->CallCount("RemoveChartObject"), after);
    // The model has to see the same shortened chart. TrueOffset is cut along with the bars to keep
    // one entry per bar, because SearchedOffsets gets the whole feed.
    std::vector<TBar> shorter(feed.Bars.begin(), feed.Bars.begin() + (shown - 100));
    TFeed cut = feed;
    cut.Bars = shorter;
    cut.TrueOffset.resize(shorter.size());
    ExpectBoxes(*host, shorter, Model(shorter, SearchedOffsets(cut)), 15);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(SessionRange, DoneRemovesEveryBoxWithThePrefixAndNothingElse) {
    const TFeed feed = BrokerWeeks("2024-01-06 00:00", 2);
    auto host = vqxtest::Load(kRange);
    ASSERT_TRUE(host);
    // Near misses of the prefix: other case, no underscore, too short, the prefix further inside
    // the name, and names that begin differently. They must survive, so removal has to match the
    // beginning of the name exactly.
    const auto foreign = PlaceForeignObjects(
        *host, {"user trend line", "VMSR_1_65000000", "vmjt_clock", "vmsr", "vms", "xvmsr_1_1", "vmmc_60_1"});
    standin::TChartObject stray;
    stray.Name = "vmsr_9_123";  // the prefix, whoever placed it
    host->Objects().Place(stray);
    host->SetMarket(standin::TMarket(feed.Bars, 15), 15);
    standin::FullRecalculation(*host);
    EXPECT_EQ(host->Objects().Find("vmsr_9_123"), nullptr);  // gone with the first full redraw
    EXPECT_GT(NamesWithPrefix(*host, kPrefix).size(), 20u);
    ASSERT_TRUE(host->HasDone());
    host->Done();
    std::vector<std::string> left;
    for (const auto& object : host->Objects().All()) left.push_back(object.Name);
    EXPECT_EQ(left, foreign);
    EXPECT_EQ(host->Objects().MissingTargets, 0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(SessionRange, WithoutChartObjectSlotsTheLinesStandAndNothingIsDrawn) {
    const TFeed feed = BrokerWeeks("2024-01-06 00:00", 2);
    standin::THostOptions options;
    options.NoChartObjects = true;
    auto bare = RangeOn(feed.Bars, 15, {}, options);
    auto full = RangeOn(feed.Bars, 15);
    ASSERT_TRUE(bare && full);
    EXPECT_EQ(bare->Objects().Count(), 0);
    EXPECT_TRUE(vqxtest::SameBuffers(*bare, *full));
    standin::TReplayOptions replay;
    // Takes the chart through the live path and Done as well, where boxes would otherwise be moved
    // and removed, and both must cope without the drawing calls.
    replay.StartBaseBars = static_cast<int32_t>(feed.Bars.size()) - 30;
    standin::LiveReplay(*bare, replay);
    bare->Done();
    EXPECT_EQ(bare->Objects().Count(), 0);
    EXPECT_NO_VIOLATIONS(*bare);
}

// Names carry the session's first bar time in whole minutes.
TEST(SessionRange, BoxNamesCarryMarketAndStartMinute) {
    std::vector<TBar> bars;
    // Ten hourly bars from midnight UTC. Tokyo's 09:00 to 17:00 covers the bars 00:00 to 07:00, so
    // the session's last bar is index 2 and its box ends at 08:00.
    for (int h = 0; h < 10; ++h) bars.push_back({At("2024-03-11") + h / 24.0, 1.1, 1.1 + h * 0.0001, 1.09, 1.1, 1});
    auto host = RangeOn(bars, 60, UTCWith({{"London enabled", "false"}, {"NY enabled", "false"}}));
    ASSERT_TRUE(host);
    const std::string name = "vmsr_1_" + std::to_string(standin::DaysFromCivil(2024, 3, 11) * 1440);
    ASSERT_EQ(NamesWithPrefix(*host, kPrefix), std::vector<std::string>{name});
    EXPECT_EQ(host->Objects().Find(name)->Time2, host->ChartSeries()->At(2).Time + 60 / 1440.0);
}

// ... and never ask for a bar's UTC time, so the data offset is neither
// searched for nor learnt from their bars.
TEST(SessionRange, ADisabledMarketOrEqualHoursWriteBlanksAndDrawNothing) {
    const TFeed feed = BrokerWeeks("2024-01-06 00:00", 2);
    // Three ways to have no session: switched off, 0 to 24, which folds into equal hours, and 12
    // to 12.
    auto host = RangeOn(feed.Bars, 15,
                        {{"Tokyo enabled", "false"}, {"London start hour", "0"}, {"London end hour", "24"},
                         {"NY start hour", "12"}, {"NY end hour", "12"}});
    ASSERT_TRUE(host);
    const size_t n = feed.Bars.size();
    for (int m = 1; m <= 3; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Hidden(*host, m, HighField), std::vector<double>(n, kBlank));
        EXPECT_EQ(Hidden(*host, m, LowField), std::vector<double>(n, kBlank));
        for (TField f : {BrokeUpField, BrokeDownField, InSessionField, StartTimeField})
            EXPECT_EQ(Hidden(*host, m, f), std::vector<double>(n, 0.0));
    }
    EXPECT_EQ(host->Objects().Count(), 0);
    EXPECT_EQ(vqxtest::Line(*host, UpLine), std::vector<double>(n, kBlank));
    EXPECT_EQ(host->CallCount("SeriesBarCount") + host->CallCount("SeriesBarAt") + host->CallCount("SeriesTime"), 0u);

    // One market with hours of its own searches once per week.
    host->ResetCallCounts();
    // New York now runs from 12 to 17 and needs UTC times. The feed holds two weeks, so two
    // searches are expected, however many bars ask for their time.
    ChangeSettings(*host, {{"NY end hour", "17"}}, nullptr);
    EXPECT_EQ(host->CallCount("SeriesBarAt"), 2u);
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
