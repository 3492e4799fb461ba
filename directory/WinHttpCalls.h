// How the download's files call WinHTTP: winhttp.dll is loaded at the first download, not at
// every start, and from the system folder only, for it is not a known DLL.
#pragma once

#include <windows.h>
// winhttp.h needs the types of windows.h first.
#include <winhttp.h>

#include "platform/SystemLibrary.h"

#define WINHTTP(fn) KALVANE_SYSTEM_CALL(L"winhttp.dll", fn)
