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
    // A new chart bar: Calculate(0) before Calculate(1), as some hosts do.
    bool NewestFirst = false;
};

// The chart grows base bar by base bar. A tick that opens a new chart bar
// calls Calculate(1) then Calculate(0) (or the other way round); every other
// tick Calculate(0). During the replay every period's newest bar forms with
// the chart.
void LiveReplay(THost& host, const TReplayOptions& options);

// The bar with other prices at the same time: its range widened by its own
// size (at least a hundredth of its close, at least 0.00001) on both sides,
// the open lowered by half that, the close at the new high.
TBar RevisedBar(const TBar& bar);

// A history correction: the base bar k places before the newest shown one
// (k >= 1) takes RevisedBar's prices, every period is aggregated again, the
// chart keeps its bar count, and only Calculate(0) follows.
void ReviseClosedBar(THost& host, int32_t k);

// Writes the settings, calls OnParamsChange, then recalculates in full.
bool ChangeSettings(THost& host, const std::vector<std::pair<std::string, std::string>>& settings,
                    std::string* error);

// Loads a plug-in of this build by deliverable name and calls Init.
std::unique_ptr<THost> LoadPlugin(const std::string& deliverable, THostOptions options = {},
                                  std::string* error = nullptr);

}  // namespace standin
