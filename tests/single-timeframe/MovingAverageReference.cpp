/*
 * Works out simple and exponential averages straight from their definitions, for the plugin tests
 * to compare against. SimpleAverage also supplies the seed for ExponentialAverage, and OldestFirst
 * brings host lines into the order ExpectSameLine is given.
 */
#include "MovingAverageReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace stftest {

std::vector<double> ClosesOf(const std::vector<standin::TBar>& bars) {
    std::vector<double> closes;
    for (const auto& bar : bars) closes.push_back(bar.Close);
    return closes;
}

std::vector<double> SimpleAverage(const std::vector<double>& closes, int n) {
    std::vector<double> out(closes.size(), kBlank);
    for (size_t p = 0; p < closes.size(); ++p) {
        if (static_cast<int>(p) + 1 < n) continue;
        double sum = 0;
        for (int k = 0; k < n; ++k) sum += closes[p - static_cast<size_t>(k)];
        out[p] = sum / n;
    }
    return out;
}

std::vector<double> ExponentialAverage(const std::vector<double>& closes, int n) {
    std::vector<double> out = SimpleAverage(closes, n);
    const double k = 2.0 / (n + 1);
    // Position n - 1 holds the seed, so the recursion starts one later; with n or fewer closes it
    // does not run.
    for (size_t p = static_cast<size_t>(n); p < closes.size(); ++p) out[p] = closes[p] * k + out[p - 1] * (1 - k);
    return out;
}

std::vector<double> OldestFirst(std::vector<double> newestFirst) {
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

void ExpectSameLine(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
    // A size mismatch leaves only this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t p = 0; p < expected.size(); ++p) {
        if (expected[p] == kBlank) {
            EXPECT_EQ(actual[p], kBlank) << what << " at position " << p;
        } else {
            // The tolerance is absolute below 1 and relative above: 1e-12 for 0.5, about 2e-9 for
            // 2170.
            EXPECT_NEAR(actual[p], expected[p], 1e-12 * std::max(1.0, std::fabs(expected[p])))
                << what << " at position " << p;
        }
    }
}

}  // namespace stftest
