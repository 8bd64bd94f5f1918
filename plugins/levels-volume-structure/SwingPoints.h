#pragma once

#include <cstdint>

// Whether bar s is a swing over N bars on either side: its high (low) beyond
// that of every bar s - N .. s + N, an equal one anywhere spoiling it. The
// window must lie on the chart and never reach the forming bar 0.
bool IsSwingHigh(int32_t s, int32_t N);
bool IsSwingLow(int32_t s, int32_t N);
