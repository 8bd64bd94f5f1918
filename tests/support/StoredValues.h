// Values a setting's variable may hold beyond what the settings dialog lets
// through.
#pragma once

#include <vector>

#include "Market.h"
#include "Registration.h"

namespace vqxtest {

// What a stored settings file, an older settings version or a careless host
// may leave in a setting's variable, bounds and choices unchecked: 0, -1, the
// 32-bit extremes, each bound +-1, for a Double also NaN, the infinities and
// the finite extremes, for a choice -1 and the number of choices, for a
// Boolean bytes other than 0 and 1, for a colour bits above 24.
std::vector<double> StoredValues(const standin::TSettingRecord& s);

// Two days of five-minute bars from a week's open: day changes, the week
// open the time-zone detection reads, and every higher period of the choices.
const std::vector<standin::TBar>& StoredValuesChart();

}  // namespace vqxtest
