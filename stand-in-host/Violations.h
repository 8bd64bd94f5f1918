// Every breach of the host contract a plug-in makes, with what and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

enum class TViolationKind {
    BarIndexOutOfRange,
    SeriesIndexOutOfRange,
    UnknownBuffer,
    BufferPositionOutOfRange,
    LineIndexOutOfRange,
    NonFiniteValue,
    UndeclaredSetting,
    ObjectIndexOutOfRange,
    // A read of a buffer position never written: kept apart, since a plug-in
    // may rely on what the host returns there.
    UnwrittenRead,
};

const char* ViolationKindName(TViolationKind kind);

struct TViolation {
    TViolationKind Kind;
    std::string Slot;
    std::string Detail;
};

class TViolationLog {
public:
    void Add(TViolationKind kind, const char* slot, std::string detail);
    void Clear();
    // All violations but unwritten reads.
    std::size_t Count() const { return total_ - CountOf(TViolationKind::UnwrittenRead); }
    std::size_t CountOf(TViolationKind kind) const { return byKind_[static_cast<int>(kind)]; }
    const std::vector<TViolation>& Recorded() const { return recorded_; }  // the first ones, capped
    // A readable list of the first recorded violations (unwritten reads only
    // when includeUnwritten).
    std::string Summary(bool includeUnwritten = false, std::size_t max = 10) const;

private:
    static constexpr std::size_t kKept = 200;
    std::vector<TViolation> recorded_;
    std::size_t byKind_[9] = {};
    std::size_t total_ = 0;
};

}  // namespace standin
