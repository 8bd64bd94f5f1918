/*
 * Picks a market's hour offset by testing its daylight-saving rule against the UTC time itself,
 * then adds it as a fraction of a day.
 */
#include "MarketClocks.h"

#include "DaylightSaving.h"

int32_t LocalOffsetHours(TMarketClock Market, TDateTime UTC) {
    switch (Market) {
        case TMarketClock::Tokyo:
            return 9;
        case TMarketClock::London:
            return IsEUDaylightTime(UTC) ? 1 : 0;
        case TMarketClock::Sydney:
            return IsAUDaylightTime(UTC) ? 11 : 10;
        case TMarketClock::NewYork:
            break;
    }
    return IsUSDaylightTime(UTC) ? -4 : -5;
}

TDateTime MarketLocalTime(TMarketClock Market, TDateTime UTC) {
    // Nine hours become 9 / 24 = 0.375 day.
    return UTC + static_cast<double>(LocalOffsetHours(Market, UTC)) / 24.0;
}
