// The host's value buffers: one Double per chart bar in host order
// (position 0 = oldest bar), growing with the chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace standin {

struct TValueBuffer {
    std::vector<double> Values;
    std::vector<uint8_t> Written;
    std::vector<std::pair<double, double>> Appended;  // (date-time, value)
};

class TValueBuffers {
public:
    // Handles start at 1 so that no plug-in can pass for right by assuming 0.
    int32_t Allocate(int32_t length, double emptyValue);
    TValueBuffer* Find(int32_t handle);
    const TValueBuffer* Find(int32_t handle) const;
    // New positions are unwritten and read as emptyValue; shrinking drops the newest.
    void Resize(int32_t length, double emptyValue);
    int32_t Count() const { return static_cast<int32_t>(buffers_.size()); }
    static constexpr int32_t kFirstHandle = 1;

private:
    std::vector<TValueBuffer> buffers_;
};

}  // namespace standin
