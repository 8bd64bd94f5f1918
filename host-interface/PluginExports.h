// What an indicator unit defines: plain functions that the library's exports
// forward to. Done exists only in the plug-ins built with a Done export.
#pragma once

#include <cstdint>

namespace Plugin {
void Init();
void Calculate(int32_t index);
void OnParamsChange();
void Done();
}  // namespace Plugin
