// The session core's questions answered by the real system and the directory file.
#include "app/WindowsSessionSystem.h"

#include <windows.h>

#include <cstdlib>

#include "app/Clock.h"
#include "app/IpAddresses.h"
#include "directory/Crypt32.h"
#include "directory/DirectoryFile.h"
#include "directory/DirectoryReader.h"
#include "directory/SaveFile.h"
#include "directory/SignatureCheck.h"
#include "kalvane_settings.h"
#include "platform/IniFile.h"
#include "ui/Application.h"
#include "vnc/Launcher.h"
#include "vnc/ServerSetup.h"
#include "vnc/TcpTable.h"

namespace {

// The test build lets its end-to-end tests point the download elsewhere (a server on a free
// port, a host that only a proxy reaches); the customer's build downloads from its setting alone.
std::wstring DirectoryDownloadUrl() {
#ifdef KALVANE_TEST_DIRECTORY_URL_FROM_ENVIRONMENT
    if (const wchar_t* url = _wgetenv(L"KALVANE_TEST_DIRECTORY_URL"); url && *url) return url;
#endif
    return settings::DirectoryUrl;
}

directory::DirectoryFile OpenDirectory(const std::wstring& path) {
    return directory::DirectoryFile(path, directory::DirectoryPublicKeys());
}

}  // namespace

// ---- The computer and the server ---------------------------------------------------------------

std::wstring WindowsSessionSystem::ProgramPath() { return ui::ExeName(); }

std::wstring WindowsSessionSystem::SystemBits() { return vnc::GetSystemBits(); }

void WindowsSessionSystem::WriteServerSettings(const std::wstring& serverFolder,
                                               const std::vector<vnc::IniValue>& values) {
    vnc::WriteServerSettings(serverFolder, values);
}

bool WindowsSessionSystem::FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint32_t WindowsSessionSystem::Launch(const std::wstring& file, const std::wstring& parameters,
                                      const std::wstring& folder) {
    return vnc::LaunchProgram(file, parameters, folder, vnc::TLaunchShowState::lsNormal,
                              ui::ApplicationHandle());
}

std::optional<std::vector<std::wstring>> WindowsSessionSystem::LocalIpAddresses() {
    return ::LocalIpAddresses();
}

std::wstring WindowsSessionSystem::ReadIniString(const std::wstring& path,
                                                 const std::wstring& section,
                                                 const std::wstring& key,
                                                 const std::wstring& fallback) {
    return platform::IniFile(path).ReadString(section, key, fallback);
}

double WindowsSessionSystem::TimeOfDay() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return clock_text::TimeOfDay(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

std::wstring WindowsSessionSystem::TimeSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, separator, 8) > 1) return separator;
    return L":";
}

std::vector<vnc::TcpRow> WindowsSessionSystem::ReadConnections() { return vnc::ReadTcpTable(); }

void WindowsSessionSystem::StartLookup(uint32_t lookup, const std::wstring& host) {
    lookups_.Start(lookup, host);
}

std::vector<session::HostLookup> WindowsSessionSystem::FinishedLookups() {
    return lookups_.TakeFinished();
}

// ---- The technician directory file -------------------------------------------------------------

std::vector<std::wstring> WindowsSessionSystem::DirectoryNames(const std::wstring& path) {
    return OpenDirectory(path).ReadSectionKeys(directory::TechniciansSection);
}

std::wstring WindowsSessionSystem::DirectoryAddress(const std::wstring& path,
                                                    const std::wstring& name) {
    return OpenDirectory(path).ReadString(directory::TechniciansSection, name, L"");
}

std::wstring WindowsSessionSystem::DecryptAddress(const std::wstring& scrambled) {
    return directory::DecryptAnsiString(scrambled, settings::DirectoryStartKey,
                                        settings::DirectoryKeyMultiplier,
                                        settings::DirectoryKeyAddend);
}

std::optional<std::wstring> WindowsSessionSystem::FetchDirectory(const std::wstring& path) {
    return download_(DirectoryDownloadUrl(), [&path](const std::string& body) {
        directory::CheckDownloadedDirectory(body, directory::DirectoryPublicKeys(), path);
    });
}

void WindowsSessionSystem::SaveDirectory(const std::wstring& path, const std::wstring& text) {
    directory::SaveTextFileUtf8(path, text);
}

std::optional<std::wstring> WindowsSessionSystem::DirectoryRefusal(const std::wstring& path) {
    return OpenDirectory(path).Refusal();
}

std::optional<std::wstring> WindowsSessionSystem::SaveRefusal(const std::wstring& path,
                                                              const std::wstring& text) {
    return directory::RefusalOfSave(text, directory::DirectoryPublicKeys(), path);
}
