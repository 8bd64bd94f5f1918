// A loaded plug-in library and its exports, bound by name.
#pragma once

#include <cstdint>
#include <string>

#include "SlotTable.h"

namespace standin {

class TPluginLibrary {
public:
    using TProc = void (*)();
    using TCalculate = void(VQX_STDCALL*)(int32_t index);
    using TReplaceStr = char*(VQX_STDCALL*)(char** HeldText, const char* NewText);

    ~TPluginLibrary();
    // Loads a private copy of the file, so every load has state of its own.
    bool Open(const std::string& path, std::string* error);
    void Close();

    vqx::TIntrfProcsRec* Record = nullptr;
    TProc Init = nullptr;
    TProc OnParamsChange = nullptr;
    TProc Done = nullptr;  // only where exported
    TCalculate Calculate = nullptr;
    TReplaceStr ReplaceStr = nullptr;

private:
    void* Symbol(const char* name) const;
    void* handle_ = nullptr;
    std::string copyPath_;
};

}  // namespace standin
