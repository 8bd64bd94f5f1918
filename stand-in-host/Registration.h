// What a plug-in registered during Init, in the order it did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct TLineLook {
    int32_t DrawKind = 0, PenStyle = 0, Width = 0;
    uint32_t Color = 0;
};
struct TLineGlyph {
    int32_t Code = 0, Extra1 = 0, Extra2 = 0;
};

struct TLineRecord {
    std::optional<int32_t> BufferHandle;  // bound buffer
    std::optional<TLineLook> Look;
    std::optional<TLineGlyph> Glyph;
    std::optional<std::string> Caption;
    std::optional<int32_t> Offset;
};

struct TGuideLevel {
    double Value = 0;
    int32_t PenStyle = 0, Width = 0;
    uint32_t Color = 0;
};

struct TSettingRecord {
    std::string Name;
    int32_t Kind = 0;  // TSettingKind value
    void* Variable = nullptr;
    std::string Group;  // heading declared last before it
    std::optional<std::pair<double, double>> Bounds;
    std::vector<std::string> Choices;
};

struct TRegistration {
    std::string Caption;
    std::optional<int32_t> Pane;
    std::optional<std::pair<double, double>> ScaleBounds;
    std::vector<TGuideLevel> GuideLevels;
    std::optional<double> BlankMarker;
    std::optional<int32_t> LineCount;
    std::vector<int32_t> Buffers;  // handles in the order allocated
    std::vector<TLineRecord> Lines;
    std::vector<std::string> Groups;           // headings in order
    std::vector<TSettingRecord> Settings;      // settings (not headings) in order
    std::vector<std::string> Calls;            // every registration call, in order, as text

    const TSettingRecord* FindSetting(const std::string& name) const;
    TSettingRecord* FindSetting(const std::string& name);
    // Index of the line bound to a buffer handle, -1 when none.
    int LineOfBuffer(int32_t handle) const;
};

}  // namespace standin
