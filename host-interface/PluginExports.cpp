// The exports every plug-in library offers the host, bound by name. On 32-bit
// Windows the build's export definitions give the undecorated names and the
// ordinals; elsewhere they are plain visible symbols.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#if defined(_WIN32)
#define VQX_EXPORT
#else
#define VQX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

VQX_EXPORT void Init() { Plugin::Init(); }

VQX_EXPORT void VQX_STDCALL Calculate(int32_t index) { Plugin::Calculate(index); }

VQX_EXPORT void OnParamsChange() { Plugin::OnParamsChange(); }

VQX_EXPORT char* VQX_STDCALL ReplaceStr(char** HeldText, const char* NewText) {
    return ReplaceHeldText(HeldText, NewText);
}

#if defined(VQX_HAS_DONE)
VQX_EXPORT void Done() { Plugin::Done(); }
#endif
}
