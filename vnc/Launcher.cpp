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

}  // namespace vnc
