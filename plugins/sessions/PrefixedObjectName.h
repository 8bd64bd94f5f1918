// Chart-object names made of a plug-in's prefix, a key and a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "IndicatorInterfaceUnit.h"

// Prefix + decimal Key + "_" + the time in whole minutes, rounded.
std::string PrefixedObjectName(std::string_view Prefix, int32_t Key, TDateTime Time);
