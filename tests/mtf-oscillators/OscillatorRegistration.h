// Pieces of the registration that the one-timeframe oscillators share: the
// buffers asked for, the timeframe setting with its ten choices, and the
// looks of lines that hidden state buffers follow.
#pragma once

#include <string>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "Registration.h"

namespace mtfref {

// "AllocateBuffer 1" to "AllocateBuffer <count>".
std::vector<std::string> BufferCalls(int count);
// The "Timeframe" setting and its ten choices, as the calls record them.
std::vector<std::string> TimeframeSettingCalls();
std::vector<std::string> TimeframeChoices();

// Lines bound to the first buffers with exactly these looks, then `hidden`
// buffers that no line shows.
void ExpectLinesThenHiddenBuffers(const standin::TRegistration& r, const std::vector<stftest::TExpectedLine>& lines,
                                  size_t hidden);

}  // namespace mtfref
