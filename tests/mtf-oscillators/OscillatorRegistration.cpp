/*
 * Builds expected registration calls as text, in the order they should be recorded, and splits a
 * registration's buffers into shown and hidden ones to check each part.
 */
#include "OscillatorRegistration.h"

#include <gtest/gtest.h>

namespace mtfref {

std::vector<std::string> BufferCalls(int count) {
    std::vector<std::string> calls;
    for (int h = 1; h <= count; ++h) calls.push_back("AllocateBuffer " + std::to_string(h));
    return calls;
}

std::vector<std::string> TimeframeChoices() {
    return {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
}

std::vector<std::string> TimeframeSettingCalls() {
    std::vector<std::string> calls = {"DeclareSetting Timeframe kind 5"};
    for (const auto& choice : TimeframeChoices()) calls.push_back("AddSettingChoice Timeframe " + choice);
    return calls;
}

void ExpectLinesThenHiddenBuffers(const standin::TRegistration& r, const std::vector<stftest::TExpectedLine>& lines,
                                  size_t hidden) {
    // A wrong count ends this helper alone, not the calling test; past it, the resize below can
    // only shorten.
    ASSERT_EQ(r.Buffers.size(), lines.size() + hidden);
    for (size_t k = lines.size(); k < r.Buffers.size(); ++k)
        EXPECT_EQ(r.LineOfBuffer(r.Buffers[k]), -1) << "buffer " << k << " is shown";
    // Trims a copy, so ExpectLines gets just the lines' buffers and r stays whole.
    standin::TRegistration shown = r;
    shown.Buffers.resize(lines.size());
    stftest::ExpectLines(shown, lines);
}

}  // namespace mtfref
