// The server build that matches Windows ("32" or "64"), its settings file UltraVNC.ini and the
// VNC folder.
#pragma once

#include <string>
#include <vector>

#include "vnc/ServerOptions.h"

namespace vnc {

// Whether this process runs under WOW64; throws Failure "Bad process handle" if Windows cannot
// tell.
bool RunsUnderWow64();

// "64" or "32" for the Windows the program runs on; "" when GetVersionExW fails. Asks Windows
// on every call.
std::wstring GetSystemBits();

// Writes the values (ServerSettingValues) that UltraVNC.ini beside the server does not hold yet,
// in serverFolder (VncDir, with its trailing backslash), whatever the working directory, and
// leaves every other key as it is; a refused write throws Failure UnpreparedFolderMessage
// (ServerSettings.h).
void WriteServerSettings(const std::wstring& serverFolder, const std::vector<IniValue>& values);

// The VNC folder: exeFolder (with its trailing backslash) + bits + "\".
std::wstring VncDirFor(const std::wstring& exeFolder);

}  // namespace vnc
