// The frame every plug-in library shares, checked on a real one: the record
// right after load, the exports and their conventions, the write slots, a
// host that fills only the mandatory slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "BarTable.h"
#include "PluginLibrary.h"
#include "PluginList.h"
#include "PluginRun.h"
#include "SlotTable.h"

namespace {

using vqxtest::Bars;

const char* kPlugin = "Velmor-OBV-QX";

// The first four bytes hold the record's own size and the rest must still be zero, because nothing
// has filled the slots yet. The library is opened directly here, without a host around it.
TEST(Record, RightAfterLoadHoldsItsSizeAndZerosOnly) {
    standin::TPluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.Open(standin::PluginPath(kPlugin), &error)) << error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(library.Record);
    int32_t size;
    std::memcpy(&size, bytes, 4);
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(vqx::TIntrfProcsRec)));
#if defined(_WIN32)
    // The literal pins the layout for the Windows build, where a change to the record's fields
    // would alter its size for both sides at once and slip past the sizeof check above.
    EXPECT_EQ(size, 596);
#endif
    size_t nonZero = 0;
    // Starts at byte 4 to skip the size. Each comparison adds 0 or 1, so the sum counts the bytes
    // that are not zero.
    for (size_t i = 4; i < sizeof(vqx::TIntrfProcsRec); ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(library.Done, nullptr) << "the on-balance-volume plug-in has no Done";
}

// Different record addresses show that the two loads do not share their data, and one buffer in
// each registration shows that neither load added its buffer to the other's host.
TEST(Record, TwoLoadsOfOneLibraryKeepSeparateState) {
    auto a = vqxtest::Load(kPlugin);
    auto b = vqxtest::Load(kPlugin);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->Record(), b->Record());
    EXPECT_EQ(a->Registration().Buffers.size(), 1u);
    EXPECT_EQ(b->Registration().Buffers.size(), 1u);
}

// Walks one pointer through its life: null, a first text, a replacement, then empty. The call
// returns the same pointer it stores in the variable, and a null source yields an empty string,
// not a null pointer.
TEST(ReplaceStr, MakesThePlugInOwnACopyAndReplacesItAgain) {
    auto host = vqxtest::Load(kPlugin);
    ASSERT_TRUE(host);
    char* held = nullptr;
    char* first = host->CallReplaceStr(&held, "EURUSD");
    EXPECT_EQ(first, held);
    EXPECT_STREQ(held, "EURUSD");
    const char source[] = "GBPJPY";
    char* second = host->CallReplaceStr(&held, source);
    EXPECT_EQ(second, held);
    // Equal text alone would also pass if the plug-in merely kept the caller's pointer, so the
    // addresses are compared as well.
    EXPECT_NE(static_cast<const void*>(second), static_cast<const void*>(source));
    EXPECT_STREQ(held, "GBPJPY");
    char* empty = host->CallReplaceStr(&held, nullptr);
    EXPECT_EQ(empty, held);
    EXPECT_STREQ(held, "");
    host->CallReplaceStr(&held, "");
    EXPECT_STREQ(held, "");
    std::free(held);  // the plug-in and this program share one C runtime here
}

// Oldest first. The second close rises, so the total goes 0 + 20 = 20; the third falls, 20 - 30 =
// -10; the fourth equals the third and leaves -10. Line values are read newest first, hence the
// expected {-10, -10, 20, 0}.
const std::vector<vqxtest::TRow> kFourBars = {
    {"2024-03-04 10:00", 1.1000, 1.1010, 1.0990, 1.1005, 10},
    {"2024-03-04 10:01", 1.1005, 1.1012, 1.1001, 1.1010, 20},
    {"2024-03-04 10:02", 1.1010, 1.1011, 1.1000, 1.1002, 30},
    {"2024-03-04 10:03", 1.1002, 1.1004, 1.0999, 1.1002, 40},
};

TEST(WriteSlots, ThePlugInWritesOnlyThroughTheSlotTheHostOffers) {
    // Four bars need four writes, and they must all go through one slot: the legacy one when the
    // host offers nothing else, the newer one otherwise.
    for (bool legacyOnly : {false, true}) {
        standin::THostOptions options;
        options.LegacyWriteOnly = legacyOnly;
        auto host = vqxtest::Load(kPlugin, options);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Bars(kFourBars), 1);
        EXPECT_EQ(host->CallCount("WriteBufferValue"), legacyOnly ? 0u : 4u);
        EXPECT_EQ(host->CallCount("WriteBufferValueLegacy"), legacyOnly ? 4u : 0u);
        // The register convention carries context, buffer, position and value intact.
        EXPECT_EQ(vqxtest::Line(*host, 0), (std::vector<double>{-10.0, -10.0, 20.0, 0.0}));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The indicator's caption still arrives, but the line's caption stays unset because its slot is
// optional. The values must match those of a fully equipped host, written through the legacy slot.
TEST(MandatorySlotsOnly, ThePlugInLoadsRegistersAndCalculates) {
    standin::THostOptions options;
    options.MandatoryOnly = true;
    auto host = vqxtest::Load(kPlugin, options);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->Registration().Caption, "Velmor OBV (QX)");
    ASSERT_EQ(host->Registration().Lines.size(), 1u);
    EXPECT_FALSE(host->Registration().Lines[0].Caption.has_value());
    vqxtest::RunFull(*host, Bars(kFourBars), 1);
    EXPECT_EQ(vqxtest::Line(*host, 0), (std::vector<double>{-10.0, -10.0, 20.0, 0.0}));
    EXPECT_GT(host->CallCount("WriteBufferValueLegacy"), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// --- nothing escapes an export -----------------------------------------------------

// A host slot that throws stands in for anything that goes wrong inside the
// plug-in's code. Only natively: under wine the host's runtime and the DLL's
// are two, and an exception cannot travel from one into the other.
#if !defined(_WIN32)
vqx::slotfn::BarClose heldBarClose = nullptr;
// A slot is a plain function pointer and cannot carry state, so the test passes the bar to fail
// through this global. At -1 no valid bar index matches and each call is forwarded.
int32_t throwingBar = -1;
// Forwards to the slot it replaced, so heldBarClose must be saved before this function is
// installed.
double VQX_STDCALL BarCloseThrowingAtOneBar(void* context, int32_t index) {
    if (index == throwingBar) throw std::bad_alloc();
    return heldBarClose(context, index);
}
void VQX_STDCALL DeclareSettingThrowing(void*, const char*, int32_t, void*) { throw std::length_error("stored"); }

// The host hands out its record as const. Casting that away lets a test swap single slots in the
// record the plug-in already uses.
vqx::TIntrfProcsRec& RecordOf(standin::THost& host) { return *const_cast<vqx::TIntrfProcsRec*>(host.Record()); }
#endif

TEST(Exceptions, ACalculateThatThrowsLeavesItsBarBlank) {
#if defined(_WIN32)
    GTEST_SKIP() << "an exception cannot cross from the host's runtime into the DLL's";
#else
    auto host = vqxtest::Load(kPlugin);
    ASSERT_TRUE(host);
    auto& record = RecordOf(*host);
    // Saved before the next line overwrites it; in the opposite order the replacement would call
    // itself without end.
    heldBarClose = record.BarClose.Code;
    record.BarClose.Code = &BarCloseThrowingAtOneBar;
    throwingBar = 2;  // the close of bar 2 is read at bars 2 and 1
    vqxtest::RunFull(*host, Bars(kFourBars), 1);
    // Bar 3 starts at 0, bars 2 and 1 throw, bar 0 starts again from the
    // blank at bar 1 with an unchanged close: 0 where it would be -10.
    constexpr double blank = 2147483647.0;
    EXPECT_EQ(vqxtest::Line(*host, 0), (std::vector<double>{0.0, blank, blank, 0.0}));
    EXPECT_NO_VIOLATIONS(*host);
#endif
}

TEST(Exceptions, AFailedInitLeavesEveryOtherExportIdle) {
#if defined(_WIN32)
    GTEST_SKIP() << "an exception cannot cross from the host's runtime into the DLL's";
#else
    // Loads and initialises in separate steps, because the throwing slot has to be in place before
    // Init runs.
    standin::THost host;
    std::string error;
    ASSERT_TRUE(host.Load(standin::PluginPath(kPlugin), &error)) << error;
    host.SetMarket(standin::TMarket(Bars(kFourBars), 1), 1);
    RecordOf(host).DeclareSetting.Code = &DeclareSettingThrowing;
    host.Init();
    ASSERT_EQ(host.Registration().Buffers.size(), 1u) << "Init fails at its setting, after its buffer";
    // Drops the calls made by loading and by the failed Init, so the zero expected below covers
    // just the recalculation and the parameter change.
    host.ResetCallCounts();
    standin::FullRecalculation(host);
    host.OnParamsChange();
    EXPECT_EQ(host.TotalCalls(), 0u);
    EXPECT_NO_VIOLATIONS(host);
#endif
}

// --- the Windows library's own tables -------------------------------------------------

#if defined(_WIN32)
struct PeImage {
    std::vector<uint8_t> bytes;
    // Reads by copying, so the offset needs no alignment. An offset past the end gives 0, as in
    // U16, which lets the walks below stop on a truncated file and not read outside the vector.
    uint32_t U32(size_t at) const {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    uint16_t U16(size_t at) const {
        uint16_t v = 0;
        if (at + 2 <= bytes.size()) std::memcpy(&v, &bytes[at], 2);
        return v;
    }
    std::string Str(size_t at) const {
        std::string s;
        while (at < bytes.size() && bytes[at]) s += static_cast<char>(bytes[at++]);
        return s;
    }
    // File offset of a relative virtual address.
    size_t Offset(uint32_t rva) const {
        const size_t pe = U32(0x3C);
        const uint16_t sections = U16(pe + 6);
        const uint16_t optionalSize = U16(pe + 20);
        // The section table follows the 4-byte signature, the 20-byte file header and the optional
        // header, whose size varies and is therefore read from the file.
        const size_t table = pe + 24 + optionalSize;
        for (uint16_t s = 0; s < sections; ++s) {
            const size_t h = table + 40u * s;
            // A section's size in memory and on disk can differ, so the larger one bounds the
            // search. With va 0x1000 and raw 0x400, rva 0x1010 maps to 0x410.
            const uint32_t va = U32(h + 12), size = std::max(U32(h + 8), U32(h + 16)), raw = U32(h + 20);
            if (rva >= va && rva < va + size) return raw + (rva - va);
        }
        // Zero means that no section holds the address. The callers assert against it, since
        // offset 0 is the file's own header.
        return 0;
    }
    // The 96 is where the directories begin in a 32-bit optional header, so this works for 32-bit
    // images only. Entry 0 is the exports, entry 1 the imports.
    uint32_t Directory(int k) const { return U32(U32(0x3C) + 24 + 96 + 8u * k); }
};

// A file that cannot be opened gives an empty image, which the size assertion in the test reports.
PeImage ReadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    PeImage image;
    image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return image;
}


class WindowsLibrary : public ::testing::TestWithParam<std::string> {};

// ReplaceStr 3, IntrfProcsRec 4, OnParamsChange 5, Calculate 6, then Init 7,
// or Done 7 and Init 8 where the plug-in has Done.
TEST_P(WindowsLibrary, ExportsByNameWithTheirOrdinalsAndImportsOnlySystemLibraries) {
    const std::string plugin = GetParam();
    const PeImage image = ReadImage(standin::PluginPath(plugin));
    ASSERT_GT(image.bytes.size(), 0x200u);
    const size_t pe = image.U32(0x3C);
    EXPECT_EQ(image.U16(pe + 4), 0x14C) << "i386 machine";
    const size_t exports = image.Offset(image.Directory(0));
    ASSERT_NE(exports, 0u);
    const uint32_t base = image.U32(exports + 16);
    const uint32_t names = image.U32(exports + 24);
    const size_t nameTable = image.Offset(image.U32(exports + 32));
    const size_t ordinalTable = image.Offset(image.U32(exports + 36));
    std::map<std::string, uint32_t> ordinals;
    // The name table and the ordinal table run in parallel: entry i of the second holds a 16-bit
    // index, and adding the base turns it into the ordinal.
    for (uint32_t i = 0; i < names; ++i)
        ordinals[image.Str(image.Offset(image.U32(nameTable + 4 * i)))] = base + image.U16(ordinalTable + 2 * i);
    std::map<std::string, uint32_t> expected = {
        {"ReplaceStr", 3}, {"IntrfProcsRec", 4}, {"OnParamsChange", 5}, {"Calculate", 6}, {"Init", 7}};
    if (ordinals.count("Done")) {
        expected["Done"] = 7;
        expected["Init"] = 8;
    }
    EXPECT_EQ(ordinals, expected);
    auto host = vqxtest::Load(plugin);
    ASSERT_TRUE(host);
    // Checks the loader's view against the table parsed by hand.
    EXPECT_EQ(host->HasDone(), ordinals.count("Done") == 1);

    const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"};
    const size_t imports = image.Offset(image.Directory(1));
    ASSERT_NE(imports, 0u);
    // Descriptors are 20 bytes each and end with one whose name address is zero.
    for (size_t d = imports; image.U32(d + 12) != 0; d += 20) {
        std::string dll = image.Str(image.Offset(image.U32(d + 12)));
        // Import names may be in any case, so they are folded before the lookup. The cast to
        // unsigned char keeps tolower defined for bytes above 127.
        for (auto& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(system.count(dll) || dll.rfind("api-ms-win-", 0) == 0) << "imports " << dll;
    }
}


INSTANTIATE_TEST_SUITE_P(AllPlugins, WindowsLibrary, ::testing::ValuesIn(vqxtest::AllPlugins()), vqxtest::PluginTestName);
#endif

}  // namespace
