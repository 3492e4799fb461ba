// Session benchmark (run by scripts/bench-session.sh): what following a session costs
// kalvane.exe in processor time. It reports figures and never fails on them.
//
//   session_bench KALVANE_EXE VNCSTUB_EXE [seconds] [wineserver Unix pid]
//
// kalvane.exe starts in a fresh program folder with the stand-in server, and a directory whose
// one technician listens on a loopback port of this program. First, for a quarter of the time,
// no session is asked for: the window stays idle. Then the connect button is clicked, this
// program accepts the server's connection and holds it, and once the log pane says
// "Connecté", kalvane.exe's processor time is measured for the given time (default 60 s)
// while it follows the session once a second. Wine reports no process times for another
// process, so the times of kalvane.exe's threads are added up (as the watchdog benchmark does).
// Part of each message and each TCP table read runs in wineserver, which no Windows process is
// charged for: given its Unix pid, its time over each phase is shown beside (it serves every
// program of the prefix, this one's polling included).
#include <winsock2.h>
// windows.h after winsock2.h.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/ControlIds.h"
#include "bench/common/BenchSupport.h"
#include "bench/common/ProcessTimes.h"
#include "directory/Crypt32.h"
#include "kalvane_settings.h"

using namespace bench;

namespace {

constexpr DWORD kWindowTimeoutMs = 120'000;

std::string Scrambled(const std::string& address) {
    const std::wstring hex = directory::EncryptBytes(
        std::vector<uint8_t>(address.begin(), address.end()), settings::DirectoryStartKey,
        settings::DirectoryKeyMultiplier, settings::DirectoryKeyAddend);
    return std::string(hex.begin(), hex.end());
}

bool Readable(SOCKET s, long waitMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &wait) == 1;
}

struct Phase {
    double wallMs = 0, kalvaneMs = 0, wineserverMs = 0;
};

// kalvane.exe's and wineserver's processor time over `seconds` of wall time; the viewer's
// socket is read meanwhile so that the connection stays healthy.
Phase Measure(DWORD pid, const std::string& wineserverPid, double seconds, SOCKET viewer) {
    Phase phase;
    const double cpu0 = ThreadsCpuMs(pid);
    const double server0 = WineserverCpuMs(wineserverPid).value_or(0);
    const auto start = Clock::now();
    while (MillisecondsSince(start) < seconds * 1000) {
        if (viewer != INVALID_SOCKET && Readable(viewer, 200)) {
            char buffer[512];
            if (recv(viewer, buffer, sizeof buffer, 0) <= 0) {
                std::printf("the connection ended during the measurement\n");
                break;
            }
        } else {
            Sleep(200);
        }
    }
    phase.wallMs = MillisecondsSince(start);
    phase.kalvaneMs = ThreadsCpuMs(pid) - cpu0;
    phase.wineserverMs = WineserverCpuMs(wineserverPid).value_or(0) - server0;
    return phase;
}

void Report(const char* name, const Phase& phase, bool withServer) {
    std::printf("%-34s wall %7.0f ms   kalvane.exe %7.1f ms = %.3f %% of one core", name,
                phase.wallMs, phase.kalvaneMs, 100.0 * phase.kalvaneMs / phase.wallMs);
    if (withServer)
        std::printf("   (wineserver %.0f ms = %.2f %%)", phase.wineserverMs,
                    100.0 * phase.wineserverMs / phase.wallMs);
    std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: session_bench KALVANE_EXE VNCSTUB_EXE [seconds] [wineserver pid]\n");
        return 2;
    }
    const fs::path kalvane = argv[1], stub = argv[2];
    const double seconds = argc > 3 ? std::wcstod(argv[3], nullptr) : 60.0;
    const std::string wineserverPid = argc > 4 ? Narrow(argv[4]) : "";

    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listening = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at);
    int length = sizeof at;
    getsockname(listening, reinterpret_cast<sockaddr*>(&at), &length);
    listen(listening, 1);

    ProgramFolder folder(kalvane, L"kalvane-session-bench-", 1);
    for (const wchar_t* bits : {L"32", L"64"})
        fs::copy_file(stub, folder.Folder() / bits / L"WinVNC.exe",
                      fs::copy_options::overwrite_existing);
    std::ofstream(folder.Folder() / L"kalvane.ini", std::ios::binary)
        << "[techniciens]\r\nAlbert="
        << Scrambled("127.0.0.1::" + std::to_string(ntohs(at.sin_port))) << "\r\n";

    StartedProcess app = StartProcess(folder.Exe(), L"", folder.Folder());
    HWND form = nullptr;
    if (!app.process || !PollUntil([&] { return (form = FindShownWindow(app.pid, L"TForm1")); },
                                   Clock::now(), kWindowTimeoutMs, 50)) {
        std::printf("kalvane.exe showed no window: no figures\n");
        return 1;
    }
    Sleep(2000);  // the start's last messages
    std::printf("== kalvane.exe, %s\n", Narrow(kalvane.wstring()).c_str());
    const Phase idle = Measure(app.pid, wineserverPid, seconds / 4, INVALID_SOCKET);

    HWND connect = FindControl(form, IDC_connect_quindo);
    RECT r;
    GetClientRect(connect, &r);
    const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(connect, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(connect, WM_LBUTTONUP, 0, centre);
    SOCKET viewer = INVALID_SOCKET;
    if (Readable(listening, 20'000)) viewer = accept(listening, nullptr, nullptr);
    HWND log = FindControl(form, IDC_Memo2);
    if (viewer == INVALID_SOCKET ||
        !PollUntil(
            [&] { return TextOf(log).find(L"Connect\u00e9 \u00e0 Albert") != std::wstring::npos; },
            Clock::now(), 20'000, 50)) {
        std::printf("no session was made: no figures\n");
        TerminateProcess(app.process.Get(), 1);
        return 1;
    }
    const Phase watched = Measure(app.pid, wineserverPid, seconds, viewer);
    const bool withServer = !wineserverPid.empty();
    Report("idle, no session asked for", idle, withServer);
    Report("following a session", watched, withServer);
    std::printf("goal: at most 0.5 %% of one core while following a session\n");

    Send(form, WM_CLOSE);
    WaitForSingleObject(app.process.Get(), 30'000);
    if (WaitForSingleObject(app.process.Get(), 0) == WAIT_TIMEOUT)
        TerminateProcess(app.process.Get(), 1);
    closesocket(viewer);
    closesocket(listening);
    WSACleanup();
    return 0;
}
