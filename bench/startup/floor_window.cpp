// The floor of the start-up benchmark: the minimal window program plus only what Kalvane's
// start cannot do without, so that the benchmark shows how much of Kalvane's figures belongs
// to the system and how much to Kalvane itself.
//   - the same manifest (common controls 6, per-monitor DPI) and the same system DLLs loaded
//     at start: comctl32 (page control, tooltips), shell32 (starting the server), ws2_32 (the
//     host lookup);
//   - the system calls that the start must make before its window shows, each once, as the
//     start-up does them: the version record, the six keys of 64\UltraVNC.ini, one process
//     snapshot, ShellExecute of 64\WinVNC.exe "-run", the Winsock host lookup, and the
//     reads of the directory file and ..\qorvel.ini.
// It builds no controls. Built with FLOOR_STANDARD_CONTROLS defined, it is the controls floor
// instead: the same, plus the standard controls of Windows that Kalvane's window holds
// (bench/common/StandardControls.h), made before the start-up calls as Kalvane makes its
// window before its start-up sequence. Its window is minimal_window.cpp's, built with
// FLOOR_WINDOW defined, which calls the two functions here.
// winsock2.h must come before windows.h.
#include <winsock2.h>

#include <windows.h>

#include "bench/startup/FloorWork.h"
// clang-format off
#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>
// clang-format on

#include <string>

#include "platform/Handles.h"

#ifdef FLOOR_STANDARD_CONTROLS
#include "bench/common/StandardControls.h"
#endif

namespace {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

}  // namespace

namespace floor_work {

void Prepare() {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

void BeforeShow(HWND window) {
#ifdef FLOOR_STANDARD_CONTROLS
    bench::MakeStandardControls(window);
#endif
    const std::wstring folder = ProgramFolder();
    WritePrivateProfileStringW(L"versions", L"floor", L"2.06",
                               (folder + L"..\\versions.ini").c_str());

    const std::wstring settings = L".\\64\\UltraVNC.ini";
    WritePrivateProfileStringW(L"UltraVNC", L"passwd", L"000000000000000000", settings.c_str());
    for (const wchar_t* key : {L"Pollfullscreen", L"RemoveWallpaper", L"FileTransferEnabled",
                               L"BlankMonitorEnabled", L"RemoveAero"})
        WritePrivateProfileStringW(L"admin", key, L"1", settings.c_str());

    const platform::OwnedSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
             more = Process32NextW(snapshot.Get(), &entry)) {
        }
    }

    const std::wstring server = folder + L"64\\";
    ShellExecuteW(window, nullptr, (server + L"WinVNC.exe").c_str(), L"-run", server.c_str(),
                  SW_SHOWNORMAL);

    WSADATA data;
    WSAStartup(0x0101, &data);
    char host[64] = {};
    gethostname(host, sizeof host);
    if (hostent* entry = gethostbyname(host)) {
        for (char** address = entry->h_addr_list; *address; ++address)
            inet_ntoa(*reinterpret_cast<in_addr*>(*address));
    }
    WSACleanup();

    wchar_t value[2048];
    GetPrivateProfileSectionW(L"techniciens", value, 2048, (folder + L"floor_window.ini").c_str());
    GetPrivateProfileStringW(L"identification", L"ent_ref", L"000", value, 2048,
                             (folder + L"..\\qorvel.ini").c_str());
}

}  // namespace floor_work
