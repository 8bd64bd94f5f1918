// The stand-in host: loads one plug-in library, fills its callback record,
// and answers every slot from the chart, buffers, objects and settings it
// holds. Strict: every breach of the contract lands in Violations().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChartObjects.h"
#include "Market.h"
#include "Registration.h"
#include "ValueBuffers.h"
#include "Violations.h"

namespace vqx {
struct TIntrfProcsRec;
}

namespace standin {

class TPluginLibrary;

struct THostOptions {
    // Fill only the 33 mandatory slots (and the legacy write slot).
    bool MandatoryOnly = false;
    // Leave the newer buffer-write slot empty.
    bool LegacyWriteOnly = false;
    // Leave single optional slots empty.
    bool NoSeriesBarAt = false;
    bool NoChartPeriod = false;
    bool NoChartObjects = false;
    std::string Symbol = "EURUSD";
    double PriceStep = 0.00001;
    int32_t PriceDecimals = 5;
};

class THost {
public:
    explicit THost(THostOptions options = {});
    ~THost();
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    // Loads a private copy of the library (so two hosts never share a
    // plug-in's state), binds the exports by name and fills the record.
    bool Load(const std::string& libraryPath, std::string* error);
    void Unload();  // calls nothing; use Done() first where the plug-in has it
    // Serves a record that lives in this process (the interface unit linked
    // straight into a test) instead of a loaded library's.
    void AttachRecord(vqx::TIntrfProcsRec& record);
    bool Loaded() const;
    bool HasDone() const;
    const std::string& LibraryName() const { return libraryName_; }

    // The plug-in's exports.
    void Init();
    void Calculate(int32_t index);
    void OnParamsChange();
    void Done();
    char* CallReplaceStr(char** HeldText, const char* NewText);

    // The chart. SetMarket shows all of the market's base bars.
    void SetMarket(TMarket market, int chartPeriod);
    TMarket& Market() { return market_; }
    const TMarket& Market() const { return market_; }
    int ChartPeriodMinutes() const { return chartPeriod_; }
    // After the market's shown bars changed: buffers follow the bar count.
    void SyncChart();
    const TPeriodSeries* ChartSeries() const;
    int32_t ChartBarCount() const;

    // What the plug-in registered and drew.
    const TRegistration& Registration() const { return registration_; }
    TValueBuffers& Buffers() { return buffers_; }
    const TValueBuffers& Buffers() const { return buffers_; }
    // Value of an output line at a bar index (0 = newest); BlankValue of the
    // registration when the line is unbound or the position unwritten.
    double LineValue(int line, int32_t barIndex) const;
    // Values of a buffer by bar index, newest first.
    std::vector<double> BufferByBarIndex(int32_t handle) const;
    TChartObjects& Objects() { return objects_; }
    const TChartObjects& Objects() const { return objects_; }
    TViolationLog& Violations() { return violations_; }
    const TViolationLog& Violations() const { return violations_; }
    double Blank() const;

    // Host calls per slot, indexed as the record's slots.
    const std::array<uint64_t, 73>& CallCounts() const { return calls_; }
    uint64_t CallCount(const std::string& slotName) const;
    uint64_t TotalCalls() const;
    void ResetCallCounts() { calls_.fill(0); }

    // The plug-in's exported record, as the host sees it.
    const vqx::TIntrfProcsRec* Record() const { return record_; }

    // Writes a setting by name into the plug-in's variable (width by kind),
    // refusing an unknown name, an unparsable text or a value outside the
    // registered bounds or choices. Does not call OnParamsChange.
    bool WriteSetting(const std::string& name, const std::string& text, std::string* error);
    std::string SettingText(const std::string& name) const;
    // Stores a value into a setting's variable as a stored settings file may
    // hold it, checking neither bounds nor choices: 32 bits for integer,
    // choice and colour (the value must fit), one byte for a Boolean, the
    // Double itself (NaN and infinity too) for Double and date-time.
    bool StoreSetting(const std::string& name, double value, std::string* error = nullptr);

    const THostOptions& Options() const { return options_; }

    // Slot implementations (called through the record's trampolines).
    struct Slots;

private:
    friend struct Slots;
    void FillRecord();
    void Count(int slotIndex) { ++calls_[static_cast<size_t>(slotIndex)]; }
    bool CheckLine(const char* slot, int32_t line);
    TLineRecord* LineAt(const char* slot, int32_t line);

    THostOptions options_;
    std::unique_ptr<TPluginLibrary> library_;
    std::string libraryName_;
    vqx::TIntrfProcsRec* record_ = nullptr;
    TRegistration registration_;
    std::string currentGroup_;
    TValueBuffers buffers_;
    TChartObjects objects_;
    TViolationLog violations_;
    TMarket market_;
    int chartPeriod_ = 1;
    std::array<uint64_t, 73> calls_{};
    std::string textResult_;  // host-owned text handed back by a slot
};

// Where the plug-in libraries of this build lie: $VQX_PLUGIN_DIR, else the
// directory of the running program.
std::string PluginDirectory();
std::string PluginPath(const std::string& deliverable);  // adds .dll or .so

}  // namespace standin
