/*
 * Looks up registered settings by exact name and lines by buffer handle, scanning in order so that
 * the first match wins.
 */
#include "Registration.h"

namespace standin {

const TSettingRecord* TRegistration::FindSetting(const std::string& name) const {
    for (const auto& setting : Settings)
        if (setting.Name == name) return &setting;
    return nullptr;
}

TSettingRecord* TRegistration::FindSetting(const std::string& name) {
    for (auto& setting : Settings)
        if (setting.Name == name) return &setting;
    return nullptr;
}

// Lines without a BufferHandle are passed over before the dereference; -1 means that no line holds
// the handle.
int TRegistration::LineOfBuffer(int32_t handle) const {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].BufferHandle && *Lines[i].BufferHandle == handle) return static_cast<int>(i);
    return -1;
}

}  // namespace standin
