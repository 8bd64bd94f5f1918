// Zigzag: straight legs between alternating swing highs and lows. A swing of
// the pivot's own kind replaces the pivot when it is more extreme; one of the
// other kind starts a new leg only far enough from it. The legs are kept by
// bar position, so one new bar needs only the one bar it makes testable.
#include <cmath>
#include <vector>

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"
#include "SwingPoints.h"

namespace {

TIndexBuffer* ZigZagBuffer = nullptr;

int32_t Depth = 12;
int32_t DeviationPoints = 5;

// Zigzag value by position (0 = oldest bar), BlankValue where no leg passes.
std::vector<double> ZigZagValues;
constexpr size_t kSpareCells = 4096;

bool HasPivot = false;
int32_t PivotPos = 0;
double PivotPrice = 0.0;
bool PivotIsHigh = false;
int32_t LegStartPos = -1;
double LegStartPrice = 0.0;

int32_t LastBarCount = -1;

void DrawZigZagSegment(int32_t a, double ya, int32_t b, double yb) {
    const int32_t n = BarCount();
    for (int32_t q = a; q <= b; ++q) {
        const double v = ya + (yb - ya) * (q - a) / (b - a);
        ZigZagValues[static_cast<size_t>(q)] = v;
        ZigZagBuffer->SetValue(n - 1 - q, v);
    }
}

void AddZigZagPivot(int32_t p, bool isHigh, double price) {
    if (!HasPivot) {
        HasPivot = true;
        PivotPos = p;
        PivotPrice = price;
        PivotIsHigh = isHigh;
        LegStartPos = -1;
        return;
    }
    if (isHigh == PivotIsHigh) {
        const bool moreExtreme = isHigh ? price > PivotPrice : price < PivotPrice;
        if (!moreExtreme) return;
        PivotPos = p;
        PivotPrice = price;
        if (LegStartPos >= 0) DrawZigZagSegment(LegStartPos, LegStartPrice, p, price);
        return;
    }
    if (std::fabs(price - PivotPrice) < PriceStep() * DeviationPoints) return;
    LegStartPos = PivotPos;
    LegStartPrice = PivotPrice;
    PivotPos = p;
    PivotPrice = price;
    PivotIsHigh = isHigh;
    DrawZigZagSegment(LegStartPos, LegStartPrice, p, price);
}

void ProcessZigZagBar(int32_t s) {
    const int32_t p = BarCount() - 1 - s;
    if (IsSwingHigh(s, Depth))
        AddZigZagPivot(p, true, HighAt(s));
    else if (IsSwingLow(s, Depth))
        AddZigZagPivot(p, false, LowAt(s));
}

void EnsureZigZagCapacity(int32_t n) {
    if (ZigZagValues.size() < static_cast<size_t>(n))
        ZigZagValues.resize(static_cast<size_t>(n) + kSpareCells, BlankValue);
}

// The bar whose right-hand window ends at bar 1; past the chart when Depth is
// near the top of its range, so computed in 64 bits.
int64_t NewestTestableBar() { return static_cast<int64_t>(Depth) + 1; }

void RebuildZigZag() {
    const int32_t n = BarCount();
    for (int32_t i = 0; i < n; ++i) ZigZagBuffer->SetValue(i, BlankValue);
    ZigZagValues.clear();
    EnsureZigZagCapacity(n);
    HasPivot = false;
    PivotPos = 0;
    PivotPrice = 0.0;
    PivotIsHigh = false;
    LegStartPos = -1;
    for (int64_t s = static_cast<int64_t>(n) - 1; s >= NewestTestableBar(); --s)
        ProcessZigZagBar(static_cast<int32_t>(s));
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor ZigZag (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(1);
    ZigZagBuffer = NewLineBuffer();
    BindLine(0, ZigZagBuffer);
    SetLineLook(0, ldLine, lpSolid, 2, 0xFF901E);
    SetLineCaption(0, "ZigZag");
    LastBarCount = -1;
    DeclareSettingGroup("ZigZag");
    DeclareSetting("Depth", skInteger, &Depth);
    SetSettingBounds("Depth", 1, 2147483647);
    DeclareSetting("Deviation (points)", skInteger, &DeviationPoints);
}

void Plugin::Calculate(int32_t index) {
    const int32_t n = BarCount();
    ZigZagBuffer->SetValue(index, BlankValue);
    // A depth below 1, which only a stored file can hold, tests no bar: every
    // window would reach outside the chart.
    if (n < 2 || Depth < 1) return;
    if (n != LastBarCount) {
        if (static_cast<int64_t>(n) == static_cast<int64_t>(LastBarCount) + 1) {
            EnsureZigZagCapacity(n);
            if (NewestTestableBar() < n) ProcessZigZagBar(static_cast<int32_t>(NewestTestableBar()));
        } else {
            RebuildZigZag();
        }
        LastBarCount = n;
    }
    const int64_t p = static_cast<int64_t>(n) - 1 - index;
    if (p >= 0 && p < static_cast<int64_t>(ZigZagValues.size()))
        ZigZagBuffer->SetValue(index, ZigZagValues[static_cast<size_t>(p)]);
}

void Plugin::OnParamsChange() { LastBarCount = -1; }
