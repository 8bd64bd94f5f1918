// The interface unit's own rules, with the unit linked into this program and
// its record served by the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Host.h"
#include "IndicatorInterfaceUnit.h"

namespace {

using standin::THost;
using standin::THostOptions;

// Drives the interface unit through its own functions and checks what reaches the host behind
// IntrfProcsRec. Attached builds a host, initialises the unit and hands the host the record; its
// destructor finalises and initialises the unit again while the host still exists, since members
// are destroyed after the destructor body. The record, BuffersArray and the declared settings are
// global, so each test creates an Attached before it calls the unit, and spies replace a slot's
// Code only after that.
struct Attached {
    explicit Attached(THostOptions options = {}) : host(options) {
        InitializeIndicatorInterfaceUnit();
        host.AttachRecord(IntrfProcsRec);
    }
    ~Attached() {
        FinalizeIndicatorInterfaceUnit();
        InitializeIndicatorInterfaceUnit();
    }
    THost host;
};

std::vector<standin::TBar> TenBars() {
    std::vector<standin::TBar> bars;
    // Times are in days, so i / 1440.0 sets the bars one minute apart, oldest first.
    for (int i = 0; i < 10; ++i) bars.push_back({45000.0 + i / 1440.0, 1, 1, 1, 1, 1});
    return bars;
}

TEST(IndexConversion, BarIndexMapsToHostPositionClampedAtTheOldest) {
    Attached a;
    a.host.SetMarket(standin::TMarket(TenBars(), 1), 1);
    TIndexBuffer* buffer = NewLineBuffer();
    // With ten bars the position is 9 minus the index, held at 0: index 3 gives 6, while 10, 25
    // and the largest int32 give 0. Several indexes share position 0, so each value is checked
    // before the next write. The raw Values are read as well, because SetValue and GetValue could
    // agree on a wrong position.
    const struct {
        int32_t index;
        size_t position;
    } cases[] = {{0, 9}, {9, 0}, {10, 0}, {25, 0}, {3, 6}, {2147483647, 0}};
    for (const auto& c : cases) {
        buffer->SetValue(c.index, 100.0 + c.index);
        const auto& values = a.host.Buffers().Find(buffer->BufferIndex())->Values;
        EXPECT_EQ(values[c.position], 100.0 + c.index) << "index " << c.index;
        EXPECT_EQ(buffer->GetValue(c.index), 100.0 + c.index) << "index " << c.index;
    }
    EXPECT_EQ(a.host.Violations().Count(), 0u) << a.host.Violations().Summary();
}

TEST(IndexConversion, EveryIndexOfAnEmptyBufferMapsToPositionZero) {
    Attached a;
    // No market is set, so the buffer has length 0 and even index 0 would give -1 if it were not
    // held at 0.
    TIndexBuffer* buffer = NewLineBuffer();
    EXPECT_EQ(buffer->count(), 0);
    buffer->SetValue(0, 1.0);
    buffer->SetValue(7, 1.0);
    // The host sees position 0 twice, outside an empty buffer.
    EXPECT_EQ(a.host.Violations().CountOf(standin::TViolationKind::BufferPositionOutOfRange), 2u);
}

// A negative index lies past the newest position; however far, it never
// wraps to a position inside the buffer.
TEST(IndexConversion, ANegativeIndexNeverReachesAPositionInsideTheBuffer) {
    Attached a;
    a.host.SetMarket(standin::TMarket(TenBars(), 1), 1);
    TIndexBuffer* buffer = NewLineBuffer();
    // Indexes -1 and -2 give positions 10 and 11. For the smallest int32 the true result,
    // 2147483657, does not fit; wrapped, it would turn negative and be held at 0, the oldest bar,
    // so the position has to stop at 2147483647.
    for (int32_t index : {-1, -2, -2147483647 - 1}) buffer->SetValue(index, 5.0);
    for (double v : a.host.Buffers().Find(buffer->BufferIndex())->Values) EXPECT_NE(v, 5.0);
    EXPECT_EQ(a.host.Violations().CountOf(standin::TViolationKind::BufferPositionOutOfRange), 3u);
    EXPECT_NE(a.host.Violations().Summary().find("position 2147483647 of 10"), std::string::npos)
        << a.host.Violations().Summary();
}

// At namespace scope because a slot's Code is a plain function pointer and the spy cannot capture
// anything. The test clears it before use.
std::vector<std::pair<int32_t, int32_t>> rangesAsked;
double VQX_STDCALL SpyRange(void*, int32_t, int32_t p1, int32_t p2) {
    rangesAsked.emplace_back(p1, p2);
    return 0.0;
}

TEST(IndexConversion, MaxAndMinAskTheHostForBothPositionsInOrder) {
    Attached a;
    a.host.SetMarket(standin::TMarket(TenBars(), 1), 1);
    TIndexBuffer* buffer = NewLineBuffer();
    IntrfProcsRec.BufferMaxInRange.Code = &SpyRange;
    IntrfProcsRec.BufferMinInRange.Code = &SpyRange;
    rangesAsked.clear();
    buffer->GetMax(0, 9);
    buffer->GetMin(2, 12);
    ASSERT_EQ(rangesAsked.size(), 2u);
    // Bar indexes count back from the newest bar, positions forward from the oldest: 0 and 9
    // become 9 and 0, while 2 and 12 become 7 and 0. The pair keeps the order of the arguments and
    // is not sorted.
    EXPECT_EQ(rangesAsked[0], std::make_pair(9, 0));
    EXPECT_EQ(rangesAsked[1], std::make_pair(7, 0));
    // count is asked once for both indexes
    EXPECT_EQ(a.host.CallCount("BufferLength"), 2u);
}

TEST(WriteSlot, OnlyTheNewerSlotWhenFilledOnlyTheLegacyOtherwise) {
    for (bool legacyOnly : {false, true}) {
        THostOptions options;
        options.LegacyWriteOnly = legacyOnly;
        // A new host for each pass, so the call counts start from zero.
        Attached a(options);
        a.host.SetMarket(standin::TMarket(TenBars(), 1), 1);
        TIndexBuffer* buffer = NewLineBuffer();
        buffer->SetValue(4, 1.25);
        (*buffer)[5] = -3.5;
        EXPECT_EQ(a.host.CallCount("WriteBufferValue"), legacyOnly ? 0u : 2u);
        EXPECT_EQ(a.host.CallCount("WriteBufferValueLegacy"), legacyOnly ? 2u : 0u);
        const auto values = a.host.BufferByBarIndex(buffer->BufferIndex());
        EXPECT_EQ(values[4], 1.25);
        EXPECT_EQ(values[5], -3.5);
        EXPECT_EQ(static_cast<double>((*buffer)[4]), 1.25);
    }
}

TEST(DeclareChoiceSetting, StoresTheDefaultOnlyWhenItNamesAChoice) {
    const std::vector<const char*> nine = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    const struct {
        int32_t defaultIndex;
        bool empty;
        int32_t expected;
    } cases[] = {{0, false, 0}, {8, false, 8}, {-1, false, 42}, {9, false, 42}, {-7, false, 42}, {0, true, 42}};
    for (const auto& c : cases) {
        Attached a;
        // 42 is no valid choice, so finding it afterwards shows that the default was refused: -1,
        // -7 and 9 lie outside 0 to 8, and an empty list has no valid index, not even 0. The
        // setting is registered in each case.
        int32_t variable = 42;
        const std::span<const char* const> choices =
            c.empty ? std::span<const char* const>() : std::span<const char* const>(nine);
        DeclareChoiceSetting("Mode", variable, choices, c.defaultIndex);
        EXPECT_EQ(variable, c.expected) << "default " << c.defaultIndex;
        const auto* s = a.host.Registration().FindSetting("Mode");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Kind, skChoice);
        EXPECT_EQ(s->Variable, &variable);
        EXPECT_EQ(s->Choices.size(), c.empty ? 0u : 9u);
        if (!c.empty) {
            EXPECT_EQ(s->Choices[8], "i");
        }
        // After registration the host reads the stored default.
        EXPECT_EQ(a.host.SettingText("Mode").substr(0, std::to_string(c.expected).size()), std::to_string(c.expected));
    }
}

// A stored infinity in a bounded Double is held to the bound on its side;
// NaN cannot be, and is reported. Finite values beyond the bounds, unbounded
// Doubles and other kinds keep what they hold: the plug-ins' own rules say
// what those do.
TEST(SettingBounds, InfiniteBoundedDoublesAreHeldAndNaNIsReported) {
    Attached a;
    int32_t count = 0;
    double factor = 0, level = 0;
    // The declared settings form a global list that keeps pointers to the variables. It is emptied
    // before use, and again at the end because count, factor and level are locals.
    ForgetDeclaredSettings();
    DeclareSetting("Count", skInteger, &count);
    SetSettingBounds("Count", 1, 3000);
    DeclareSetting("Factor", skDouble, &factor);
    SetSettingBounds("Factor", 0.1, 1000);
    DeclareSetting("Level", skDouble, &level);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double factor, held;
    } cases[] = {{inf, 1000}, {-inf, 0.1}, {1e300, 1e300}, {-5, -5}, {2.5, 2.5}};
    for (const auto& c : cases) {
        factor = c.factor;
        count = 100000000;
        level = -inf;
        EXPECT_TRUE(HoldSettingsToTheirBounds());
        EXPECT_EQ(factor, c.held);
        EXPECT_EQ(count, 100000000);
        EXPECT_EQ(level, -inf);
    }
    factor = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(HoldSettingsToTheirBounds());
    EXPECT_TRUE(std::isnan(factor));
    // With factor finite again, the unbounded level is the only NaN left and the result depends on
    // it alone.
    level = std::numeric_limits<double>::quiet_NaN();
    factor = 1;
    EXPECT_TRUE(HoldSettingsToTheirBounds()) << "an unbounded Double is the plug-in's to handle";
    ForgetDeclaredSettings();
}

// The name is copied into a string so that it can be checked after the call has returned; variable
// is kept only to compare the pointer.
struct SeenSetting {
    std::string name;
    int32_t kind;
    void* variable;
};
std::vector<SeenSetting> settingsSeen;
void VQX_STDCALL SpyDeclareSetting(void*, const char* name, int32_t kind, void* variable) {
    settingsSeen.push_back({name, kind, variable});
}

TEST(Registration, GroupHeadingGoesAsUtf8TextKindNineAndNullVariable) {
    Attached a;
    IntrfProcsRec.DeclareSetting.Code = &SpyDeclareSetting;
    settingsSeen.clear();
    DeclareSettingGroup("Common");
    // The two escaped bytes are the UTF-8 form of u with an umlaut and have to arrive unchanged.
    DeclareSettingGroup("Zeitzone \xC3\xBC");
    ASSERT_EQ(settingsSeen.size(), 2u);
    EXPECT_EQ(settingsSeen[0].name, "Common");
    EXPECT_EQ(settingsSeen[0].kind, 9);
    EXPECT_EQ(settingsSeen[0].variable, nullptr);
    EXPECT_EQ(settingsSeen[1].name, "Zeitzone \xC3\xBC");
}

TEST(Registration, TextsReachTheHostNeverAsNullAndEnumerationsMasked) {
    Attached a;
    SetLineCount(1);
    SetLineCaption(0, "");
    // 0x83 has its top bit set above the value 3; the host must receive 3.
    SetLineLook(0, static_cast<TLineDrawKind>(0x83), lpDot, 2, 0x123456);
    SetIndicatorCaption("");
    // An empty caption counts as set, which the optional keeps apart from no caption at all.
    ASSERT_TRUE(a.host.Registration().Lines[0].Caption.has_value());
    EXPECT_EQ(*a.host.Registration().Lines[0].Caption, "");
    EXPECT_EQ(a.host.Registration().Lines[0].Look->DrawKind, 3);
    EXPECT_EQ(a.host.Registration().Caption, "");
}

TEST(Buffers, EachBufferGetsItsOwnHandleAndIsFoundByIt) {
    Attached a;
    TIndexBuffer* first = NewLineBuffer();
    TIndexBuffer* second = NewLineBuffer();
    EXPECT_NE(first->BufferIndex(), second->BufferIndex());
    EXPECT_EQ(BuffersArray->GetBuffer(second->BufferIndex()), second);
    EXPECT_EQ((*BuffersArray)[first->BufferIndex()], first);
    EXPECT_EQ(BuffersArray->GetBuffer(second->BufferIndex() + 100), nullptr);
    EXPECT_EQ(BufferListCount(), 2);
}

TEST(OptionalSlots, EmptySlotsGiveTheirFallbacks) {
    THostOptions options;
    options.MandatoryOnly = true;
    Attached a(options);
    a.host.SetMarket(standin::TMarket(TenBars(), 1), 1);
    SetLineCount(1);
    TIndexBuffer* buffer = NewLineBuffer();
    SetLineGlyph(0, gcArrowUp);
    SetLineCaption(0, "x");
    SetLineOffset(0, 3);
    buffer->AddValue(45000.0, 1.0);
    EXPECT_EQ(buffer->ItemsCount(), 0);
    EXPECT_EQ(ChartPeriod(), 1);
    EXPECT_EQ(SeriesBarAt(ChartSymbol(), 1, 45000.5, 0), -1);
    // Without the slots nothing is placed and the answers are neutral: 0 for placing, changing or
    // counting, false for existence, an empty name. Callers can go on without asking what the host
    // offers.
    EXPECT_EQ(PlaceChartObject("vmx_1", okRectangle, 0, 45000, 1, 45001, 2, 0, 0), 0);
    EXPECT_FALSE(ChartObjectExists("vmx_1"));
    EXPECT_EQ(ChartObjectCount(), 0);
    EXPECT_EQ(ChartObjectNameAt(0), "");
    EXPECT_EQ(SetChartObjectProp("vmx_1", opColor, 255), 0);
    EXPECT_EQ(SetChartObjectText("vmx_1", "t", 8, "Arial", 0), 0);
    RemoveChartObject("vmx_1");
    // Writing still works, since the legacy write slot is filled even when the optional ones are
    // empty.
    buffer->SetValue(0, 2.0);
    EXPECT_EQ(a.host.CallCount("WriteBufferValueLegacy"), 1u);
    const auto& line = a.host.Registration().Lines[0];
    EXPECT_FALSE(line.Glyph || line.Caption || line.Offset);
    EXPECT_EQ(a.host.Objects().Count(), 0);
}

TEST(OptionalSlots, FilledSlotsReachTheHost) {
    Attached a;
    a.host.SetMarket(standin::TMarket(TenBars(), 1), 1);
    EXPECT_EQ(ChartSymbol(), "EURUSD");
    // A time 3.5 minutes after the first bar lies inside the bar at position 3, which is index 9 -
    // 3 = 6.
    EXPECT_EQ(SeriesBarAt(ChartSymbol(), 1, 45000.0 + 3.5 / 1440.0, 0), 6);
    EXPECT_EQ(PlaceChartObject("vmx_1", okText, 0, 45000, 1, 0, 0, 0, 0), 1);
    EXPECT_TRUE(ChartObjectExists("vmx_1"));
    EXPECT_EQ(ChartObjectNameAt(0), "vmx_1");
    TIndexBuffer* buffer = NewLineBuffer();
    buffer->AddValue(45000.0, 1.0);
    EXPECT_EQ(buffer->ItemsCount(), 1);
}

}  // namespace
