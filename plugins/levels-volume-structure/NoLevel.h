// The marker of an unset level number, pip number or position, in the width
// of the value: one above the most negative value, whose negation overflows.
#pragma once

#include <cstdint>
#include <limits>

template <class TInt>
inline constexpr TInt NoLevel = std::numeric_limits<TInt>::min() + 1;
