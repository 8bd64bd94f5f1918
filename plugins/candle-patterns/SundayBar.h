#pragma once

#include <cstdint>

// Whether the chart bar opened on a Sunday in the data's own time: the short
// Sunday session of a forex feed, which would shrink an average of ranges.
bool IsSundayBar(int32_t index);
