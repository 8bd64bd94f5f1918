// The registration every three-line oscillator makes, from the member's table:
// the exact order of the calls, the lines' looks, the settings with their
// groups, defaults and bounds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "Host.h"

namespace mtfref {

using TRange = std::pair<double, double>;

struct TDisplayRow {
    const char* Name;
    int Kind;
    const char* Default;
    std::optional<TRange> Bounds;
};

struct TThreeLineTable {
    const char* Caption;
    std::optional<TRange> Scale;
    std::optional<double> GuideLevel;
    std::vector<stftest::TExpectedLine> Lines;  // in line order
    std::vector<int> CaptionOrder;
    const char* PeriodsGroup;
    const char* PeriodDefaults[3];
    TRange PeriodBounds;
    std::vector<TDisplayRow> Display;  // before the divergence pair
    std::optional<TRange> LookbackBounds;
};

void ExpectThreeLineRegistration(const standin::THost& host, const TThreeLineTable& table);

}  // namespace mtfref
