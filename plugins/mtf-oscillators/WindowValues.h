// A window of per-bar values, bars s to s + Count - 1 of a series, for lines
// whose value needs only its window: closed bars come from the cache while
// calls walk a pass, the others are read and kept.
#pragma once

#include <cstdint>
#include <vector>

#include "ClosedTFBarValues.h"

// Window[k] is the value of bar s + k. The window grows to Count and is never
// shrunk, so a line reuses it without allocating. Read(bar) gives a bar's value.
template <class TRead>
void ReadWindow(TClosedTFBarValues& Closed, int32_t s, int32_t Count, std::vector<double>& Window, TRead Read) {
    if (Window.size() < static_cast<size_t>(Count)) Window.resize(static_cast<size_t>(Count));
    for (int32_t k = 0; k < Count; ++k) {
        double v;
        if (!Closed.Find(s + k, v)) {
            v = Read(s + k);
            Closed.Keep(s + k, v);
        }
        Window[static_cast<size_t>(k)] = v;
    }
}
