// A date-time in whole minutes since the date origin, rounded half up.
#pragma once

#include <cmath>
#include <cstdint>

inline int64_t WholeMinutes(double Time) { return static_cast<int64_t>(std::trunc(Time * 1440.0 + 0.5)); }
