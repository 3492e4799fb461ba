// Loading of system DLLs from the system folder.
#include "platform/SystemLibrary.h"

#include <string>

HMODULE LoadSystemLibrary(const wchar_t* dll) {
    if (HMODULE loaded = GetModuleHandleW(dll)) return loaded;
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path = std::wstring(folder, n) + L"\\" + dll;
    return LoadLibraryW(path.c_str());
}
