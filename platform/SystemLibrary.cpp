// Loading of system DLLs from the system folder, and the system's error texts.
#include "platform/SystemLibrary.h"

#include <string>

#include "platform/Handles.h"

namespace platform {

HMODULE LoadSystemLibrary(const wchar_t* dll) {
    if (HMODULE loaded = GetModuleHandleW(dll)) return loaded;
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path = std::wstring(folder, n) + L"\\" + dll;
    return LoadLibraryW(path.c_str());
}

std::wstring SystemMessage(unsigned long error, HMODULE module) {
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS | (module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    const DWORD length =
        FormatMessageW(flags, module, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const OwnedLocalMemory owner(buffer);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

}  // namespace platform
