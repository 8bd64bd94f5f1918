// The exports every plug-in library offers the host, bound by name. On 32-bit
// Windows the build's export definitions give the undecorated names and the
// ordinals; elsewhere they are plain visible symbols.
//
// The plug-in runs inside the host's process, so no export lets an exception
// out, none runs before a successful Init, and Calculate runs only for a bar
// of the chart, never with a bounded Double that is NaN or infinite.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#if defined(_WIN32)
#define VQX_EXPORT
#else
#define VQX_EXPORT __attribute__((visibility("default")))
#endif

namespace {
// Set once Init has returned; a failed Init leaves every other export idle.
bool Initialised = false;
}  // namespace

extern "C" {

VQX_EXPORT void Init() {
    Initialised = false;
    try {
        ForgetDeclaredSettings();
        Plugin::Init();
        Initialised = true;
    } catch (...) {
    }
}

VQX_EXPORT void VQX_STDCALL Calculate(int32_t index) {
    if (!Initialised) return;
    try {
        if (index < 0 || index >= BarCount()) return;
        if (!HoldSettingsToTheirBounds()) {
            WriteBlankToEveryBuffer(index);
            return;
        }
        Plugin::Calculate(index);
    } catch (...) {
        WriteBlankToEveryBuffer(index);
    }
}

VQX_EXPORT void OnParamsChange() {
    if (!Initialised) return;
    try {
        if (HoldSettingsToTheirBounds()) Plugin::OnParamsChange();
    } catch (...) {
    }
}

VQX_EXPORT char* VQX_STDCALL ReplaceStr(char** HeldText, const char* NewText) {
    return ReplaceHeldText(HeldText, NewText);
}

#if defined(VQX_HAS_DONE)
VQX_EXPORT void Done() {
    if (!Initialised) return;
    try {
        Plugin::Done();
    } catch (...) {
    }
}
#endif
}
