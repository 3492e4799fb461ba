// Choice of the server build and its settings file.
#include "vnc/ServerSetup.h"

#include <windows.h>

#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "platform/SystemLibrary.h"

namespace vnc {

bool RunsUnderWow64() {
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process =
        platform::LoadedFunction<IsWow64ProcessFunction>(L"kernel32.dll", "IsWow64Process");
    if (!isWow64Process) return false;  // Windows from before WOW64 knew no 64-bit build
    BOOL wow64 = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &wow64))
        throw platform::Failure(L"Bad process handle");
    return wow64 != FALSE;
}

std::wstring GetSystemBits() {
    OSVERSIONINFOW version{};
    static_assert(sizeof(version) == 276);
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version)) return L"";
#if defined(_WIN64)
    // The tests run these same sources as a 64-bit program, which never runs under WOW64 and
    // can only run on 64-bit Windows. The product itself is the 32-bit build below.
    return L"64";
#else
    return RunsUnderWow64() ? L"64" : L"32";
#endif
}

void WriteServerSettings(const std::wstring& serverFolder, const std::vector<IniValue>& values) {
    // The server reads its settings beside itself: a program started from another folder (the
    // host application, a command prompt) must neither fail nor write them somewhere else.
    platform::IniFile ini(serverFolder + L"UltraVNC.ini");
    for (const IniValue& value : values) ini.WriteString(value.section, value.key, value.value);
}

std::wstring VncDirFor(const std::wstring& exeFolder) {
    return exeFolder + GetSystemBits() + L"\\";
}

}  // namespace vnc
