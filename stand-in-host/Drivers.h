// How a host drives a loaded plug-in; tests, the command and the benchmark
// all use these.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Host.h"

namespace standin {

// Calculate for every bar from the oldest down to 0.
void FullRecalculation(THost& host);

struct TReplayOptions {
    // Base bars shown (and fully recalculated) before the replay starts.
    int32_t StartBaseBars = 1;
    // Ticks per base bar; the last tick completes the bar.
    int TicksPerBar = 4;
};

// The chart grows base bar by base bar. A tick that opens a new chart bar
// calls Calculate(1) then Calculate(0); every other tick Calculate(0).
// During the replay every period's newest bar forms with the chart.
void LiveReplay(THost& host, const TReplayOptions& options);

// Writes the settings, calls OnParamsChange, then recalculates in full.
bool ChangeSettings(THost& host, const std::vector<std::pair<std::string, std::string>>& settings,
                    std::string* error);

// Loads a plug-in of this build by deliverable name and calls Init.
std::unique_ptr<THost> LoadPlugin(const std::string& deliverable, THostOptions options = {},
                                  std::string* error = nullptr);

}  // namespace standin
