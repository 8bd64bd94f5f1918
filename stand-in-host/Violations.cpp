/*
 * Names the kinds of contract breach and keeps a log of them in two parts: counters that take in
 * every Add, and the details of the first 200. Add feeds both and Clear empties both, while
 * Summary takes its list from the details and its total from the counters. Unwritten reads are
 * logged like the rest but left out of the summary unless asked for.
 */
#include "Violations.h"

namespace standin {

const char* ViolationKindName(TViolationKind kind) {
    switch (kind) {
        case TViolationKind::BarIndexOutOfRange: return "bar index out of range";
        case TViolationKind::SeriesIndexOutOfRange: return "series index out of range";
        case TViolationKind::UnknownBuffer: return "unknown buffer";
        case TViolationKind::BufferPositionOutOfRange: return "buffer position out of range";
        case TViolationKind::LineIndexOutOfRange: return "line index out of range";
        case TViolationKind::NonFiniteValue: return "NaN or infinity written";
        case TViolationKind::UndeclaredSetting: return "bound or choice for an undeclared setting";
        case TViolationKind::ObjectIndexOutOfRange: return "chart-object index out of range";
        case TViolationKind::UnwrittenRead: return "read of a position never written";
    }
    return "?";
}

void TViolationLog::Add(TViolationKind kind, const char* slot, std::string detail) {
    ++total_;
    // The kind is the index, so byKind_ needs a slot for each enumerator, nine at present.
    ++byKind_[static_cast<int>(kind)];
    if (recorded_.size() < kKept) recorded_.push_back({kind, slot, std::move(detail)});
}

void TViolationLog::Clear() {
    recorded_.clear();
    for (auto& n : byKind_) n = 0;
    total_ = 0;
}

std::string TViolationLog::Summary(bool includeUnwritten, std::size_t max) const {
    std::string text;
    std::size_t shown = 0;
    for (const auto& v : recorded_) {
        // Skipped before it is counted, so an unwritten read does not use up one of the max
        // places.
        if (!includeUnwritten && v.Kind == TViolationKind::UnwrittenRead) continue;
        if (shown++ == max) break;
        text += std::string(ViolationKindName(v.Kind)) + " in " + v.Slot + ": " + v.Detail + "\n";
    }
    const std::size_t counted = includeUnwritten ? total_ : Count();
    if (counted > shown) text += "(" + std::to_string(counted) + " in all)\n";
    return text;
}

}  // namespace standin
