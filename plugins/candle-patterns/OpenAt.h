#pragma once

#include <cstdint>

// The chart bar's open by bar index, beside HighAt, LowAt and CloseAt. No
// range check: the index goes to the host as given.
double OpenAt(int32_t index);
