/*
 * Turns the stored session state of each market into rectangles and keeps their number within a
 * limit. A full redraw walks the bars from newest to oldest and makes one box per start time; the
 * update path touches only bar 0's session. Both share BoxStarts, whose order decides which box is
 * dropped first, so the list must match the boxes on the chart.
 */
#include "SessionBoxes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "DeletePrefixedObjects.h"
#include "PrefixedObjectName.h"
#include "SessionMarkets.h"

namespace {

struct TBoxColors {
    TColor Border;
    TColor Fill;
};
constexpr TBoxColors BoxColors[SessionMarketCount] = {
    {0xC07000, 0xF8E8D8},
    {0x0080E0, 0xD8ECFC},
    {0x0000C0, 0xE0E0FC},
};

// Session start times of the boxes on the chart, oldest first.
std::vector<TDateTime> BoxStarts[SessionMarketCount];

// Keeps a stored count within 0 to 500, which also bounds the reserve in the redraw.
int32_t BoxLimit() { return std::clamp(BoxesPerMarket, 0, MaxBoxesPerMarket); }

double ChartPeriodDays() { return static_cast<double>(ChartPeriod()) / 1440.0; }

}  // namespace

// An existing box only gets new prices and a new end; its colours and fill stay, so a changed fill
// setting shows only after a full redraw.
void DrawSessionBox(int32_t Market, TDateTime StartTime, TDateTime EndTime, double High, double Low) {
    const std::string name = PrefixedObjectName(SessionBoxPrefix, Market, StartTime);
    if (ChartObjectExists(name)) {
        SetChartObjectProp(name, opPrice1, High);
        SetChartObjectProp(name, opPrice2, Low);
        SetChartObjectProp(name, opTime2, EndTime);
        return;
    }
    const TBoxColors& colors = BoxColors[Market - 1];
    PlaceChartObject(name, okRectangle, 0, StartTime, High, EndTime, Low, 0, 0);
    SetChartObjectProp(name, opRectOption8, 1);
    SetChartObjectProp(name, opColor, static_cast<double>(colors.Border));
    if (FillBoxes != 0) {
        SetChartObjectProp(name, opFilled, 1);
        SetChartObjectProp(name, opFillColor, static_cast<double>(colors.Fill));
    } else {
        SetChartObjectProp(name, opFilled, 0);
    }
}

void DeleteSessionBoxes() {
    DeletePrefixedObjects(SessionBoxPrefix);
    for (auto& starts : BoxStarts) starts.clear();
}

void RedrawSessionBoxes() {
    DeleteSessionBoxes();
    const int32_t n = BarCount();
    const int32_t limit = BoxLimit();
    const double periodDays = ChartPeriodDays();
    for (int32_t market = 1; market <= SessionMarketCount; ++market) {
        TSessionMarket& m = SessionMarkets[market - 1];
        if (m.Enabled == 0) continue;
        std::vector<TDateTime>& starts = BoxStarts[market - 1];
        starts.reserve(static_cast<size_t>(limit));
        int32_t i = 0;
        while (i < n && static_cast<int32_t>(starts.size()) < limit) {
            // Flags are stored as doubles 0 or 1, hence the test against 0.5.
            if (m.InSessionBuf->GetValue(i) <= 0.5) {
                ++i;
                continue;
            }
            // Bar i is the newest bar of its session, so its range is the session's.
            const TDateTime start = m.StartTimeBuf->GetValue(i);
            // The right edge is the bar's closing time: on a 60-minute chart its open plus 60 /
            // 1440 day.
            DrawSessionBox(market, start, BarTime(i) + periodDays, m.HighBuf->GetValue(i), m.LowBuf->GetValue(i));
            starts.push_back(start);
            ++i;
            while (i < n && m.InSessionBuf->GetValue(i) > 0.5 && m.StartTimeBuf->GetValue(i) == start) ++i;
        }
        // Collected newest first; reversed so that the front is the oldest, which
        // UpdateSessionBoxes removes.
        std::reverse(starts.begin(), starts.end());
    }
}

void UpdateSessionBoxes() {
    const int32_t limit = BoxLimit();
    for (int32_t market = 1; market <= SessionMarketCount; ++market) {
        TSessionMarket& m = SessionMarkets[market - 1];
        if (m.Enabled == 0 || m.InSessionBuf->GetValue(0) < 0.5) continue;
        const TDateTime start = m.StartTimeBuf->GetValue(0);
        std::vector<TDateTime>& starts = BoxStarts[market - 1];
        // Later bars of a session copy its start time, so a different value means a new session.
        if (starts.empty() || starts.back() != start) {
            // Makes room before adding: with a limit of 60 and 60 boxes, the oldest goes and the
            // count stays 60.
            while (!starts.empty() && static_cast<int32_t>(starts.size()) >= limit) {
                RemoveChartObject(PrefixedObjectName(SessionBoxPrefix, market, starts.front()));
                starts.erase(starts.begin());
            }
            starts.push_back(start);
        }
        DrawSessionBox(market, start, BarTime(0) + ChartPeriodDays(), m.HighBuf->GetValue(0), m.LowBuf->GetValue(0));
    }
}
