/*
 * The pip size is read first from the symbol's name, then from the number of decimals in its
 * quote, and at last from fixed fallbacks. PipSize tries JPY before metals, so a name holding both
 * follows the JPY rule. Its two closing tests make the result positive whatever the host reports.
 */
#include "PipSize.h"

#include "IndicatorInterfaceUnit.h"

namespace {
bool Contains(const std::string& Text, const char* Part) { return Text.find(Part) != std::string::npos; }
}  // namespace

std::string UpperCaseChartSymbol() {
    std::string symbol = ChartSymbol();
    for (char& c : symbol)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return symbol;
}

double MetalPipSize(const std::string& UpperSymbol) {
    if (Contains(UpperSymbol, "XAU") || Contains(UpperSymbol, "GOLD")) return 0.1;
    if (Contains(UpperSymbol, "XAG") || Contains(UpperSymbol, "SILVER")) return 0.01;
    return 0.0;
}

double QuotePipSize() {
    const int32_t decimals = PriceDecimals();
    // At five decimals a step of 0.00001 gives 0.0001.
    return decimals == 5 || decimals == 3 ? PriceStep() * 10 : PriceStep();
}

double PipSize() {
    const std::string symbol = UpperCaseChartSymbol();
    double pip;
    if (Contains(symbol, "JPY")) {
        const int32_t decimals = PriceDecimals();
        pip = decimals == 3 ? 0.01 : decimals == 5 ? 0.001 : PriceStep();
    } else {
        pip = MetalPipSize(symbol);
        if (!(pip > 0)) pip = QuotePipSize();
    }
    // Written so that a NaN step falls through as well.
    if (!(pip > 0)) pip = PriceStep();
    if (!(pip > 0)) pip = 0.0001;
    return pip;
}
