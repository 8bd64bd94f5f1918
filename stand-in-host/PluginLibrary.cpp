/*
 * Loads a plug-in from a temporary copy of its file, binds its exports to typed pointers and
 * removes the copy on closing. Open copies, loads and then looks up the names; once the copy
 * exists, any failure goes through Close, which leaves the object empty again. The pointers are
 * valid only between a successful Open and Close, and an open object needs Close before another
 * Open, which overwrites the handle and copy path.
 */
#include "PluginLibrary.h"

#include "Host.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace standin {

namespace {
std::atomic<int> copies{0};

int ProcessId() {
#if defined(_WIN32)
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}
}  // namespace

TPluginLibrary::~TPluginLibrary() { Close(); }

void* TPluginLibrary::Symbol(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

bool TPluginLibrary::Open(const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (error) *error = "no plug-in library at " + path;
        return false;
    }
    const fs::path source(path);
    // Process id and counter keep the names apart between running processes and between loads in
    // one process. The loader would hand back the library already loaded if given the same file
    // twice.
    const fs::path copy = fs::temp_directory_path(ec) /
                          ("vqx-" + std::to_string(ProcessId()) + "-" + std::to_string(copies++) + "-" +
                           source.filename().string());
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (error) *error = "cannot copy " + path + ": " + ec.message();
        return false;
    }
    copyPath_ = copy.string();
#if defined(_WIN32)
    handle_ = LoadLibraryA(copyPath_.c_str());
    if (!handle_) {
        if (error) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        Close();
        return false;
    }
#else
    // RTLD_NOW makes unresolved functions fail here rather than at their first call. RTLD_LOCAL
    // keeps this library's symbols from resolving those of libraries loaded later, which matters
    // as plug-ins export the same names.
    handle_ = dlopen(copyPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror is read before Close, whose dlclose could replace the message.
        if (error) *error = std::string("cannot load ") + path + ": " + dlerror();
        Close();
        return false;
    }
#endif
    Record = static_cast<vqx::TIntrfProcsRec*>(Symbol("IntrfProcsRec"));
    Init = reinterpret_cast<TProc>(Symbol("Init"));
    OnParamsChange = reinterpret_cast<TProc>(Symbol("OnParamsChange"));
    Done = reinterpret_cast<TProc>(Symbol("Done"));
    Calculate = reinterpret_cast<TCalculate>(Symbol("Calculate"));
    ReplaceStr = reinterpret_cast<TReplaceStr>(Symbol("ReplaceStr"));
    // Done is left out of the test, so it may stay null and callers must check it.
    if (!Record || !Init || !OnParamsChange || !Calculate || !ReplaceStr) {
        if (error) *error = path + " lacks one of the exports IntrfProcsRec, Init, Calculate, OnParamsChange, ReplaceStr";
        Close();
        return false;
    }
    return true;
}

// Can be called repeatedly, as the destructor does after an explicit Close. The library is
// unloaded before its file is removed because Windows does not delete a loaded DLL.
void TPluginLibrary::Close() {
    if (handle_) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }
    if (!copyPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(copyPath_, ec);
        copyPath_.clear();
    }
    Record = nullptr;
    Init = OnParamsChange = Done = nullptr;
    Calculate = nullptr;
    ReplaceStr = nullptr;
}

std::string PluginDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("VQX_PLUGIN_DIR"); dir && *dir) return dir;
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::string(path, n)).parent_path().string();
#else
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
#endif
}

std::string PluginPath(const std::string& deliverable) {
#if defined(_WIN32)
    const char* suffix = ".dll";
#else
    const char* suffix = ".so";
#endif
    return (std::filesystem::path(PluginDirectory()) / (deliverable + suffix)).string();
}

}  // namespace standin
