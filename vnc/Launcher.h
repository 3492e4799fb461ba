// LaunchProgram: the one way the program starts another program (the VNC server, the browser).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "vnc/LaunchResult.h"

namespace vnc {

// One ShellExecuteW with the file's default verb and `owner` as the owner window of anything the
// shell shows (the program passes its application window). Returns the shell's value as an
// unsigned 32-bit number: above 32 is success. Checks nothing, raises nothing, does not wait.
uint32_t LaunchProgram(const std::wstring& file, const std::wstring& parameters,
                       const std::wstring& folder, TLaunchShowState showState, HWND owner);

}  // namespace vnc
