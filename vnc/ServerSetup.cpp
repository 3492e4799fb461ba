// Choice of the server build and its settings file.
#include "vnc/ServerSetup.h"

#include <windows.h>

#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "platform/SystemLibrary.h"
#include "vnc/ServerSettings.h"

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
    // Installed where only an administrator may write, the file was prepared with these values:
    // a value already there is left alone, so that such a folder needs no write at all.
    const auto read = [&](const std::wstring& section, const std::wstring& key) {
        // The profile functions give the default for a missing key; no value holds this one.
        constexpr wchar_t kMissing[] = L"\u0001";
        const std::wstring value = ini.ReadString(section, key, kMissing);
        return value == kMissing ? std::nullopt : std::optional<std::wstring>(value);
    };
    for (const IniValue& value : ValuesToWrite(values, read)) {
        try {
            ini.WriteString(value.section, value.key, value.value);
        } catch (const platform::Failure&) {
            // The refusal becomes what the customer can act on: who must prepare which folder.
            throw platform::Failure(UnpreparedFolderMessage(serverFolder));
        }
    }
}

std::wstring VncDirFor(const std::wstring& exeFolder) {
    return exeFolder + GetSystemBits() + L"\\";
}

}  // namespace vnc
