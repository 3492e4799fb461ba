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
// The program always names `file` by its full path, never by a bare name, which the shell
// would look up in the current folder (a Downloads folder, say) and PATH: the server as
// VncDir + "WinVNC.exe", VncDir being built from the program's own full path (ui::ExeFolder),
// and the browser's launcher as WindowsExplorer().
uint32_t LaunchProgram(const std::wstring& file, const std::wstring& parameters,
                       const std::wstring& folder, TLaunchShowState showState, HWND owner);

// The full path of explorer.exe, in the Windows folder, which hands a web address to the
// default browser.
std::wstring WindowsExplorer();

}  // namespace vnc
