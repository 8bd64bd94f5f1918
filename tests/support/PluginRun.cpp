/*
 * Wraps the test host for the tests: Load creates it, RunFull gives it a market and recalculates,
 * and the other functions read or compare what the plug-in left in its buffers.
 */
#include "PluginRun.h"

#include <cstring>

namespace vqxtest {

std::unique_ptr<standin::THost> Load(const std::string& deliverable, standin::THostOptions options) {
    std::string error;
    auto host = standin::LoadPlugin(deliverable, std::move(options), &error);
    // Records the failure without stopping the test, and null is still returned, so callers must
    // check the pointer before using it.
    if (!host) ADD_FAILURE() << "cannot load " << deliverable << ": " << error;
    return host;
}

void RunFull(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, int chartPeriod) {
    // A chartPeriod of 0 means the chart has the period of the data. The market must be set before
    // the recalculation that reads it.
    host.SetMarket(standin::TMarket(bars, basePeriod), chartPeriod ? chartPeriod : basePeriod);
    standin::FullRecalculation(host);
}

std::vector<std::vector<double>> AllBuffers(const standin::THost& host) {
    std::vector<std::vector<double>> all;
    // Follows registration order, so position k is the k-th buffer the plug-in allocated.
    for (int32_t handle : host.Registration().Buffers) all.push_back(host.BufferByBarIndex(handle));
    return all;
}

::testing::AssertionResult SameBuffers(const standin::THost& a, const standin::THost& b) {
    return SameBuffers(a, b, [](int, int32_t) { return false; });
}

::testing::AssertionResult SameBuffers(const standin::THost& a, const standin::THost& b,
                                       const std::function<bool(int, int32_t)>& Skipped) {
    const auto x = AllBuffers(a), y = AllBuffers(b);
    if (x.size() != y.size()) return ::testing::AssertionFailure() << "buffer counts differ";
    for (size_t k = 0; k < x.size(); ++k) {
        // Unequal lengths end the comparison here, as the loop below indexes both buffers by the
        // length of the first.
        if (x[k].size() != y[k].size())
            return ::testing::AssertionFailure() << "buffer " << k << " lengths " << x[k].size() << " vs " << y[k].size();
        const int line = a.Registration().LineOfBuffer(a.Registration().Buffers[k]);
        for (size_t i = 0; i < x[k].size(); ++i)
            if (std::memcmp(&x[k][i], &y[k][i], sizeof(double)) != 0 && !Skipped(line, static_cast<int32_t>(i)))
                return ::testing::AssertionFailure() << "buffer " << k << " (line " << line << ") differs at bar index "
                                                     << i << ": " << x[k][i] << " vs " << y[k][i];
    }
    return ::testing::AssertionSuccess();
}

std::vector<double> Line(const standin::THost& host, int line) {
    std::vector<double> values;
    for (int32_t i = 0; i < host.ChartBarCount(); ++i) values.push_back(host.LineValue(line, i));
    return values;
}

}  // namespace vqxtest
