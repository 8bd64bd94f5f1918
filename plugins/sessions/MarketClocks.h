// Local clocks of the session markets, from UTC, each with its own
// daylight-saving rule.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

enum class TMarketClock { Tokyo, London, NewYork, Sydney };

int32_t LocalOffsetHours(TMarketClock Market, TDateTime UTC);
TDateTime MarketLocalTime(TMarketClock Market, TDateTime UTC);
