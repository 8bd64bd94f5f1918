// Loading a plug-in of this build and checking what it did.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Drivers.h"
#include "Host.h"

namespace vqxtest {

// Loads and initialises; the test fails at once when the library won't load.
std::unique_ptr<standin::THost> Load(const std::string& deliverable, standin::THostOptions options = {});

// Shows the bars and recalculates in full.
void RunFull(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, int chartPeriod = 0);

// Values of every buffer (lines and hidden state), newest first.
std::vector<std::vector<double>> AllBuffers(const standin::THost& host);

// Equal bit for bit, so that NaN, -0.0 and blanks all compare as they should.
::testing::AssertionResult SameBuffers(const standin::THost& a, const standin::THost& b);
// The same, leaving out the values for which Skipped(line, bar index) holds
// (line -1 for a hidden buffer).
::testing::AssertionResult SameBuffers(const standin::THost& a, const standin::THost& b,
                                       const std::function<bool(int, int32_t)>& Skipped);

// A line's values by bar index, newest first.
std::vector<double> Line(const standin::THost& host, int line);

}  // namespace vqxtest

#define EXPECT_NO_VIOLATIONS(host) \
    EXPECT_EQ((host).Violations().Count(), 0u) << (host).Violations().Summary()
