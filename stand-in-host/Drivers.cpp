#include "Drivers.h"

#include <algorithm>
#include <cmath>

namespace standin {

void FullRecalculation(THost& host) {
    host.SyncChart();
    for (int32_t i = host.ChartBarCount() - 1; i >= 0; --i) host.Calculate(i);
}

void LiveReplay(THost& host, const TReplayOptions& options) {
    TMarket& market = host.Market();
    const auto all = static_cast<int32_t>(market.BaseBars().size());
    market.ShowFirst(options.StartBaseBars);
    FullRecalculation(host);
    for (int32_t k = market.VisibleBaseCount(); k < all; ++k) {
        const std::vector<TBar> ticks = TicksOf(market.BaseBars()[static_cast<size_t>(k)], options.TicksPerBar);
        const int32_t before = host.ChartBarCount();
        market.AppendBase(ticks.front());
        host.SyncChart();
        if (host.ChartBarCount() == 0) continue;
        const bool opened = host.ChartBarCount() > before && before > 0;
        if (opened && !options.NewestFirst) host.Calculate(1);
        host.Calculate(0);
        if (opened && options.NewestFirst) host.Calculate(1);
        for (size_t t = 1; t < ticks.size(); ++t) {
            market.UpdateNewestBase(ticks[t]);
            if (host.ChartBarCount() > 0) host.Calculate(0);
        }
    }
}

TBar RevisedBar(const TBar& bar) {
    const double size = std::max({bar.High - bar.Low, std::fabs(bar.Close) / 100, 0.00001});
    TBar revised = bar;
    revised.High = bar.High + size;
    revised.Low = bar.Low - size;
    revised.Open = bar.Open - size / 2;
    revised.Close = revised.High;
    return revised;
}

void ReviseClosedBar(THost& host, int32_t k) {
    TMarket& market = host.Market();
    const int32_t shown = market.VisibleBaseCount();
    if (k < 1 || k >= shown) return;
    market.ReviseBase(k, RevisedBar(market.BaseBars()[static_cast<size_t>(shown - 1 - k)]));
    host.SyncChart();
    if (host.ChartBarCount() > 0) host.Calculate(0);
}

bool ChangeSettings(THost& host, const std::vector<std::pair<std::string, std::string>>& settings,
                    std::string* error) {
    for (const auto& [name, value] : settings)
        if (!host.WriteSetting(name, value, error)) return false;
    host.OnParamsChange();
    FullRecalculation(host);
    return true;
}

std::unique_ptr<THost> LoadPlugin(const std::string& deliverable, THostOptions options, std::string* error) {
    auto host = std::make_unique<THost>(std::move(options));
    std::string why;
    const std::string path = deliverable.find_first_of("/\\") != std::string::npos ? deliverable : PluginPath(deliverable);
    if (!host->Load(path, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    host->Init();
    return host;
}

}  // namespace standin
