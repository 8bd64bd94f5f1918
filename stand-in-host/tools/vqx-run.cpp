// vqx-run: loads one plug-in into the stand-in host, runs it over a bar file
// or the built-in sample and prints what it registered and drew.
// Exit codes: 0 done, 1 failure inside, 2 bad command line or input,
// 3 the plug-in broke the host contract.
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BarFile.h"
#include "Benchmark.h"
#include "Drivers.h"
#include "Report.h"
#include "SampleData.h"

using namespace standin;

namespace {

// Defaults and ranges are repeated here by hand, so a change to ParseCommand or to an option's
// default needs one here too.
const char* const kUsage = R"(usage: vqx-run <Deliverable or path to library> [bar file] [options]

Runs the plug-in over the bar file (CSV: the header line
time,open,high,low,close,volume, then one bar a line in those fields, time as
YYYY-MM-DD HH:MM[:SS] in whole minutes, rising, one bar per base period) or
over the built-in sample, and prints its registration, its lines as CSV, its
chart objects and the breaches of the host contract.

  --period N            chart period in minutes (default: the base period)
  --base-period N       minutes per bar of the data (default: detected)
  --symbol S            symbol name (default EURUSD)
  --price-step X        price step (default 0.00001)
  --decimals N          price decimals (default 5)
  --set "Name=value"    write a setting before the run (repeatable)
  --replay              live replay instead of a full recalculation
    --ticks N           ticks per base bar (default 4)
    --start N           base bars shown before the replay starts (default 1)
    --newest-first      a new chart bar calls Calculate(0) before Calculate(1)
  --revise N            then correct the base bar N places before the newest
                        (wider range, other open and close) and call Calculate(0) alone
  --bench               benchmark: full recalculation, then ticks on the forming bar
    --bars N            generated one-minute bars (default 100000)
    --ticks N           ticks (default 1000)
  --mandatory-only      fill only the mandatory slots
  --legacy-write-only   leave the newer buffer-write slot empty
  --no-series-bar-at    leave SeriesBarAt empty
  --no-chart-period     leave ChartPeriod empty
  --no-objects          leave the chart-object slots empty
  --zone Z              clock of the built-in sample: utc, broker, eet, newyork, tokyo, sydney (default
                        broker)
  --weeks N             weeks of the built-in sample (default 3)
  --registration-only   print the registration and stop
  --help                this text

Exit codes: 0 done, 1 failure inside, 2 bad command line or input, 3 contract breaches.
)";

constexpr int kBadInput = 2;
constexpr int kBreaches = 3;

// Thrown for what the user can correct. It does not derive from std::exception, so main can tell
// it apart and return 2 instead of 1.
struct TBadInput {
    std::string Message;
};

// A numeric option that was not given stays empty instead of taking a default. That lets
// ParseCommand refuse --start without --replay, and lets the default depend on the use: --ticks
// falls back to 1000 for --bench but to the TReplayOptions value for --replay.
struct TCommand {
    std::string Plugin, BarFile;
    THostOptions Host;
    std::optional<int> Period, BasePeriod, Ticks, Start, Bars, Weeks, Revise;
    std::optional<TDataTimeZone> Zone;
    std::vector<std::pair<std::string, std::string>> Settings;
    bool Replay = false, NewestFirst = false, Bench = false, RegistrationOnly = false, Help = false;
};

int WholeNumber(const std::string& option, const std::string& text, int min, int max) {
    int value = 0;
    const char* last = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused. For "12x"
    // it stops before last, and a number too large for int sets ec; both are refused as well.
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    if (text.empty() || ec != std::errc() || end != last || value < min || value > max)
        throw TBadInput{option + ": \"" + text + "\" is not a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max)};
    return value;
}

double PositiveNumber(const std::string& option, const std::string& text) {
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    // from_chars also reads "inf" and "nan", so the finite test is needed. "1e-5" is accepted.
    if (text.empty() || ec != std::errc() || end != last || !std::isfinite(value) || value <= 0)
        throw TBadInput{option + ": \"" + text + "\" is not a positive number"};
    return value;
}

// The match is exact, so "UTC" is refused. A new zone needs an entry here, in the message below
// and in kUsage.
TDataTimeZone ZoneNamed(const std::string& text) {
    const std::pair<const char*, TDataTimeZone> zones[] = {{"utc", TDataTimeZone::UTC},
                                                           {"broker", TDataTimeZone::BrokerUSDst},
                                                           {"eet", TDataTimeZone::EET},
                                                           {"newyork", TDataTimeZone::NewYork},
                                                           {"tokyo", TDataTimeZone::Tokyo},
                                                           {"sydney", TDataTimeZone::Sydney}};
    for (const auto& [name, zone] : zones)
        if (text == name) return zone;
    throw TBadInput{"--zone: \"" + text + "\" is none of utc, broker, eet, newyork, tokyo, sydney"};
}

// Reads the arguments in one pass and only then checks how they fit together, so their order on
// the command line does not matter. A repeated option keeps its last value, except --set, which
// collects them.
TCommand ParseCommand(int argc, char** argv) {
    TCommand c;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the loop does not take it for an option. The value may start
        // with a dash: "--ticks -5" reaches WholeNumber, whose message names the range.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw TBadInput{arg + " needs a value"};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") c.Help = true;
        else if (arg == "--period") c.Period = WholeNumber(arg, value(), 1, 43200);
        else if (arg == "--base-period") c.BasePeriod = WholeNumber(arg, value(), 1, 43200);
        else if (arg == "--symbol") c.Host.Symbol = value();
        else if (arg == "--price-step") c.Host.PriceStep = PositiveNumber(arg, value());
        else if (arg == "--decimals") c.Host.PriceDecimals = WholeNumber(arg, value(), 0, 15);
        else if (arg == "--set") {
            const std::string setting = value();
            // Values never hold '=', names may ("Use EMA ATR (off=Wilder)").
            const size_t eq = setting.rfind('=');
            // An empty name is refused here, while an empty value is passed on for WriteSetting to
            // judge. "Use EMA ATR (off=Wilder)=1" splits into that whole name and "1".
            if (eq == std::string::npos || eq == 0) throw TBadInput{"--set: \"" + setting + "\" is not Name=value"};
            c.Settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
        } else if (arg == "--replay") c.Replay = true;
        else if (arg == "--ticks") c.Ticks = WholeNumber(arg, value(), 1, 100000000);
        else if (arg == "--start") c.Start = WholeNumber(arg, value(), 1, 2147483647);
        else if (arg == "--newest-first") c.NewestFirst = true;
        else if (arg == "--revise") c.Revise = WholeNumber(arg, value(), 1, 2147483647);
        else if (arg == "--bench") c.Bench = true;
        else if (arg == "--bars") c.Bars = WholeNumber(arg, value(), 1, 10000000);
        else if (arg == "--mandatory-only") c.Host.MandatoryOnly = true;
        else if (arg == "--legacy-write-only") c.Host.LegacyWriteOnly = true;
        else if (arg == "--no-series-bar-at") c.Host.NoSeriesBarAt = true;
        else if (arg == "--no-chart-period") c.Host.NoChartPeriod = true;
        else if (arg == "--no-objects") c.Host.NoChartObjects = true;
        else if (arg == "--zone") c.Zone = ZoneNamed(value());
        else if (arg == "--weeks") c.Weeks = WholeNumber(arg, value(), 1, 520);
        else if (arg == "--registration-only") c.RegistrationOnly = true;
        else if (arg.size() > 1 && arg[0] == '-') throw TBadInput{"unknown option " + arg};
        else positional.push_back(arg);
    }
    // Comes before the checks, so --help works without a plug-in. An unknown option or a bad value
    // has already thrown by now.
    if (c.Help) return c;
    if (positional.empty()) throw TBadInput{"no plug-in given"};
    if (positional.size() > 2) throw TBadInput{"unexpected argument \"" + positional[2] + "\""};
    c.Plugin = positional[0];
    if (positional.size() == 2) c.BarFile = positional[1];
    // Run takes the benchmark branch and does not reach Calculate, so a replay would be dropped
    // without a word. The same reason holds for --revise below.
    if (c.Replay && c.Bench) throw TBadInput{"--replay and --bench exclude each other"};
    if (c.Start && !c.Replay) throw TBadInput{"--start belongs to --replay"};
    if (c.NewestFirst && !c.Replay) throw TBadInput{"--newest-first belongs to --replay"};
    if (c.Revise && c.Bench) throw TBadInput{"--revise and --bench exclude each other"};
    if (c.Ticks && !c.Replay && !c.Bench) throw TBadInput{"--ticks belongs to --replay or --bench"};
    if (c.Bars && !c.Bench) throw TBadInput{"--bars belongs to --bench"};
    if (c.Bars && !c.BarFile.empty()) throw TBadInput{"--bars applies to generated bars, not to a bar file"};
    if (!c.BarFile.empty() && (c.Zone || c.Weeks))
        throw TBadInput{"--zone and --weeks apply to the built-in sample, not to a bar file"};
    return c;
}

// Takes the bars from the first source that applies: the bar file, generated one-minute bars for
// --bench, then the built-in sample. With a bar file, --bench therefore runs over that file.
TMarket MarketOf(const TCommand& c) {
    if (!c.BarFile.empty()) {
        TBarFile file;
        std::string error;
        // A 0 stands for no --base-period, which leaves the period to be detected; the market is
        // then built with the one in file.BasePeriod.
        if (!ReadBarFile(c.BarFile, c.BasePeriod.value_or(0), &file, &error)) throw TBadInput{error};
        return TMarket(std::move(file.Bars), file.BasePeriod);
    }
    if (c.Bench) {
        if (c.BasePeriod && *c.BasePeriod != 1)
            throw TBadInput{"--bench generates one-minute bars; drop --base-period"};
        return TMarket(BenchmarkBars(c.Bars.value_or(100000)), 1);
    }
    TSampleOptions sample;
    // Falling back to the field itself keeps the default of TSampleOptions when the option was not
    // given.
    sample.Weeks = c.Weeks.value_or(sample.Weeks);
    sample.Zone = c.Zone.value_or(sample.Zone);
    // The same step as the host's, so that the sample's prices are whole steps of the symbol
    // shown.
    sample.PriceStep = c.Host.PriceStep;
    if (c.BasePeriod) {
        // ParseCommand lets up to 43200 through. GenerateSample would clamp 2880 to 1440 and hand
        // back daily bars, so larger periods stop here.
        if (*c.BasePeriod > 1440) throw TBadInput{"--base-period: the built-in sample has bars of 1 to 1440 minutes"};
        sample.PeriodMinutes = *c.BasePeriod;
    }
    return TMarket(GenerateSample(sample), sample.PeriodMinutes);
}

// Without --period the chart uses the base period. A null series means the market has no chart of
// that period, and the message then lists those it has.
int ChartPeriodOf(const TMarket& market, const TCommand& c) {
    const int period = c.Period.value_or(market.BasePeriod());
    if (!market.Series(period)) {
        std::string offered;
        for (int minutes : market.Periods()) offered += " " + std::to_string(minutes);
        throw TBadInput{"--period: no chart of " + std::to_string(period) + " minutes over bars of " +
                        std::to_string(market.BasePeriod()) + " minutes; periods offered:" + offered};
    }
    return period;
}

// Writes the settings as the host's dialog does and shows what they hold now
// (the registration above shows the defaults). OnParamsChange follows only on
// a chart.
void ApplySettings(THost& host, const TCommand& c, bool onChart) {
    if (c.Settings.empty()) return;
    for (const auto& [name, text] : c.Settings) {
        std::string error;
        // Settings before a failing one are already written, but the exception ends the run, so
        // nothing is calculated with half of them.
        if (!host.WriteSetting(name, text, &error)) throw TBadInput{"--set: " + error};
    }
    std::cout << "== settings\n";
    // A second pass after all the writes: it prints what the host gives back, not the text that
    // was typed.
    for (const auto& [name, text] : c.Settings) std::cout << "\"" << name << "\" = " << host.SettingText(name) << "\n";
    // Called once for the whole batch, so the plug-in meets all the new values together.
    if (onChart) host.OnParamsChange();
}

void Revise(THost& host, const TCommand& c) {
    if (!c.Revise) return;
    const int32_t shown = host.Market().VisibleBaseCount();
    // N counts back from the newest bar: with 10 bars shown, 1 to 9 are accepted and 10 is
    // refused, as the oldest is 9 places back. The count is read here because it is not known when
    // the command is parsed.
    if (*c.Revise >= shown)
        throw TBadInput{"--revise: " + std::to_string(*c.Revise) + " is not before the newest of the " +
                        std::to_string(shown) + " base bars"};
    ReviseClosedBar(host, *c.Revise);
}

// Runs either a full recalculation or a replay and, in both cases, the revision last, since it
// corrects a bar that has already been calculated.
void Calculate(THost& host, const TCommand& c) {
    if (!c.Replay) {
        FullRecalculation(host);
        Revise(host, c);
        return;
    }
    TReplayOptions replay;
    replay.NewestFirst = c.NewestFirst;
    replay.TicksPerBar = c.Ticks.value_or(replay.TicksPerBar);
    replay.StartBaseBars = c.Start.value_or(replay.StartBaseBars);
    const int32_t bars = static_cast<int32_t>(host.Market().BaseBars().size());
    // ParseCommand could not check this, as the bars were not loaded yet. A start equal to the
    // number of bars passes.
    if (replay.StartBaseBars > bars)
        throw TBadInput{"--start: " + std::to_string(replay.StartBaseBars) + " is more than the " +
                        std::to_string(bars) + " base bars"};
    LiveReplay(host, replay);
    Revise(host, c);
}

std::unique_ptr<THost> Load(const TCommand& c) {
    // A slash or backslash anywhere makes the argument a path; a bare name goes through
    // PluginPath. A library in the current directory therefore has to be given as ./name.
    const bool path = c.Plugin.find_first_of("/\\") != std::string::npos;
    const std::string library = path ? c.Plugin : PluginPath(c.Plugin);
    std::error_code ec;
    // This overload reports through ec and does not throw for a path it cannot examine, so that
    // case ends as bad input with exit code 2, not 1.
    if (!std::filesystem::is_regular_file(library, ec))
        throw TBadInput{path ? "no plug-in library at " + library
                             : "no plug-in named \"" + c.Plugin + "\" (looked for " + library + ")"};
    std::string error;
    auto host = LoadPlugin(c.Plugin, c.Host, &error);
    if (!host) throw TBadInput{"cannot load " + library + ": " + error};
    return host;
}

// The order matters: bars and period are checked before the plug-in is loaded, so bad input is
// reported before any of its code runs, and the breaches are printed last, so they cover all the
// calls made before.
int Run(const TCommand& c) {
    // Stays empty with --registration-only; the steps below test this instead of the option.
    std::optional<TMarket> market;
    int period = 1;
    if (!c.RegistrationOnly) {
        market = MarketOf(c);
        if (market->BaseBars().empty()) throw TBadInput{"no bars to run on"};
        period = ChartPeriodOf(*market, c);
    }
    auto host = Load(c);
    std::cout << "== registration\n";
    PrintRegistration(std::cout, *host);
    // There is no chart here, so the settings are written and shown but OnParamsChange is not
    // called.
    if (!market) ApplySettings(*host, c, false);
    if (market) {
        // The market is moved into the host. The optional still tests true afterwards, but what it
        // holds must not be read again.
        host->SetMarket(std::move(*market), period);
        // Has to follow SetMarket, because it calls OnParamsChange, which belongs on a chart.
        ApplySettings(*host, c, true);
        if (c.Bench) {
            std::cout << "== benchmark\n";
            // The benchmark does its own calculating and prints its own results, so no lines or
            // objects follow.
            PrintBenchmark(std::cout, RunBenchmark(*host, c.Ticks.value_or(1000)));
        } else {
            Calculate(*host, c);
            std::cout << "== lines\n";
            PrintLinesCsv(std::cout, *host);
            std::cout << "== objects\n";
            PrintObjects(std::cout, *host);
        }
    }
    // Comes before the breaches are printed, so those made in Done are listed and reach the exit
    // code too.
    if (host->HasDone()) host->Done();
    std::cout << "== violations\n";
    PrintViolations(std::cout, *host);
    std::cout.flush();
    // Count leaves out unwritten reads, so a run with no other breach still ends with 0.
    return host->Violations().Count() ? kBreaches : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Frees cout from keeping step with C stdio, which suits the long CSV output; the program must
    // then not mix printf with cout.
    std::ios::sync_with_stdio(false);
    try {
        // Inside the try, because a bad option throws TBadInput just as a bad bar file does.
        const TCommand command = ParseCommand(argc, argv);
        if (command.Help) {
            std::cout << kUsage;
            return 0;
        }
        return Run(command);
    } catch (const TBadInput& bad) {
        // What was printed before the failure goes out first, so the message comes after it on a
        // shared terminal.
        std::cout.flush();
        std::cerr << "vqx-run: " << bad.Message << "\n";
        // Shown only for a bare call, which ParseCommand refuses because no plug-in is given.
        if (argc < 2) std::cerr << "try vqx-run --help\n";
        return kBadInput;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vqx-run: " << e.what() << "\n";
        return 1;
    }
}
