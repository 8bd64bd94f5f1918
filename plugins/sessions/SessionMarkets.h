// The session range plug-in's markets, shared by its indicator unit and its
// box drawing. Market m (1 Tokyo, 2 London, 3 New York) is SessionMarkets[m - 1].
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

struct TSessionMarket {
    TBooleanSetting Enabled = 0;
    int32_t StartMinute = 0;
    int32_t EndMinute = 0;
    TIndexBuffer* HighBuf = nullptr;
    TIndexBuffer* LowBuf = nullptr;
    TIndexBuffer* BrokeUpBuf = nullptr;
    TIndexBuffer* BrokeDownBuf = nullptr;
    TIndexBuffer* InSessionBuf = nullptr;
    TIndexBuffer* StartTimeBuf = nullptr;
};

inline constexpr int32_t SessionMarketCount = 3;
extern TSessionMarket SessionMarkets[SessionMarketCount];

// Settings of the boxes, registered by the indicator unit.
extern int32_t BoxesPerMarket;
// Its upper bound; a stored file may hold more, held to this.
inline constexpr int32_t MaxBoxesPerMarket = 500;
extern TBooleanSetting FillBoxes;
