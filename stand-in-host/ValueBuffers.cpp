/*
 * Stores the value buffers and finds them by handle, which is the position in the list plus 1. No
 * buffer is ever removed, so a handle stays valid, but Allocate may move the list, so a pointer
 * from Find must not be kept across it. A negative length counts as 0.
 */
#include "ValueBuffers.h"

namespace standin {

int32_t TValueBuffers::Allocate(int32_t length, double emptyValue) {
    TValueBuffer buffer;
    buffer.Values.assign(static_cast<std::size_t>(length < 0 ? 0 : length), emptyValue);
    buffer.Written.assign(buffer.Values.size(), 0);
    buffers_.push_back(std::move(buffer));
    return kFirstHandle + static_cast<int32_t>(buffers_.size()) - 1;
}

TValueBuffer* TValueBuffers::Find(int32_t handle) {
    // Widened first, so that the subtraction cannot overflow for the lowest handle.
    const int64_t k = static_cast<int64_t>(handle) - kFirstHandle;
    if (k < 0 || k >= static_cast<int64_t>(buffers_.size())) return nullptr;
    return &buffers_[static_cast<std::size_t>(k)];
}

const TValueBuffer* TValueBuffers::Find(int32_t handle) const {
    return const_cast<TValueBuffers*>(this)->Find(handle);
}

void TValueBuffers::Resize(int32_t length, double emptyValue) {
    const std::size_t n = static_cast<std::size_t>(length < 0 ? 0 : length);
    for (auto& buffer : buffers_) {
        buffer.Values.resize(n, emptyValue);
        buffer.Written.resize(n, 0);
    }
}

}  // namespace standin
