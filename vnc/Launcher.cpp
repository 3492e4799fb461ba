// LaunchProgram over ShellExecuteW.
#include "vnc/Launcher.h"

#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

namespace vnc {

uint32_t LaunchProgram(const std::wstring& file, const std::wstring& parameters,
                       const std::wstring& folder, TLaunchShowState showState, HWND owner) {
    // c_str() of an empty text is a pointer to an empty string, never a null pointer: the shell
    // receives an empty folder and empty parameters as such.
    HINSTANCE result = ShellExecuteW(owner, nullptr, file.c_str(), parameters.c_str(),
                                     folder.c_str(), ShowCommandOf(showState));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result));
}

std::wstring WindowsExplorer() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // Without the Windows folder (never seen), "C:\Windows", where every Windows has it.
    std::wstring path = length > 0 && length < MAX_PATH ? std::wstring(folder, length)
                                                        : std::wstring(L"C:\\Windows");
    if (path.back() != L'\\') path += L'\\';
    return path + L"explorer.exe";
}

}  // namespace vnc
