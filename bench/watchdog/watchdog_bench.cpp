// Watchdog benchmark (run by scripts/bench-watchdog.sh): how much processor time kalvane.exe
// spends in the waits of its shutdown sequence, and what a process scan costs with the
// processes-only snapshot against the full one. It reports figures and never fails on them.
//
//   watchdog_bench KALVANE_EXE VNCSTUB_EXE [scan runs] [wineserver Unix pid]
//
// 1. Shutdown: kalvane.exe starts in a fresh program folder whose server (the stand-in) ignores
//    "-kill"; closing the window then polls for about 5 s and terminates the server with its
//    2000 ms wait. Its processor time (kernel + user) is divided by the wall time, over the
//    whole close, over the polling passes (each a 500 ms pause and a scan) and over the wait
//    after the forced termination alone, found by reading the log pane for the "Killing :"
//    line. Wine answers GetProcessTimes with the times of the calling process whatever the
//    handle, but reports the thread times of other processes, so the times of kalvane.exe's
//    threads are added up, sampled every 100 ms until it ends. For comparison the same is
//    measured on this program's own thread polling the message queue without sleeping for
//    2 s. Under Wine part of every message call runs in wineserver, which no thread is charged
//    for: given its Unix pid, its time over each phase is read from /proc and shown beside.
// 2. Scan: with 50 stand-in processes running, the program's SnapshotVncProcesses (processes
//    only) against the same walk over a full snapshot (TH32CS_SNAPALL: heap lists, processes,
//    threads, modules), alternating, after one uncounted call each; the medians and their ratio.
#include <windows.h>
// tlhelp32.h needs the types of windows.h first.
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "bench/common/BenchSupport.h"
#include "bench/common/ProcessTimes.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"

using namespace bench;

namespace {

constexpr int kStandIns = 50;
constexpr int kDefaultScanRuns = 21;
constexpr DWORD kWindowTimeoutMs = 120'000;
constexpr DWORD kCloseTimeoutMs = 60'000;
constexpr DWORD kBusyPollMs = 2000;

double ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return FileTimeMs(kernel) + FileTimeMs(user);
}

std::string Percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

void EndProcess(StartedProcess& started) {
    if (!started.process) return;
    if (WaitForSingleObject(started.process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(started.process.Get(), 1);
        WaitForSingleObject(started.process.Get(), 5000);
    }
    started = {};
}

// Polls every 20 ms until the condition holds; false after timeoutMs.
bool WaitFor(DWORD timeoutMs, const auto& condition) {
    return PollUntil(condition, Clock::now(), timeoutMs, 20);
}

size_t LineCount(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// ---- 1. Processor time of the shutdown waits -------------------------------------------------

void BenchShutdown(const fs::path& kalvane, const fs::path& stub, const fs::path& work,
                   const std::string& wineserverPid) {
    std::printf("== shutdown with a server that ignores \"-kill\"\n");
    const fs::path program = work / L"kalvane";
    for (const wchar_t* bits : {L"32", L"64"}) {
        fs::create_directories(program / bits);
        fs::copy_file(stub, program / bits / L"WinVNC.exe", fs::copy_options::overwrite_existing);
        std::ofstream(program / bits / L"stub-mode.txt") << "stubborn";
    }
    fs::copy_file(kalvane, program / L"kalvane.exe", fs::copy_options::overwrite_existing);

    StartedProcess app = StartProcess(program / L"kalvane.exe", L"", program);
    HWND form = nullptr;
    if (!app.process ||
        !WaitFor(kWindowTimeoutMs, [&] { return (form = FindShownWindow(app.pid, L"TForm1")); })) {
        std::printf("kalvane.exe showed no window: no figures\n");
        EndProcess(app);
        return;
    }
    // The server runs once it has recorded its "-run"; then the start has settled.
    const bool serverUp = WaitFor(30'000, [&] {
        return LineCount(program / L"32" / L"commands.log") +
                   LineCount(program / L"64" / L"commands.log") >=
               1;
    });
    Sleep(1000);

    struct Sample {
        double atMs, cpuMs;
        std::optional<double> wineserverMs;
    };
    auto sample = [&](Clock::time_point start) {
        return Sample{MillisecondsSince(start), ThreadsCpuMs(app.pid),
                      WineserverCpuMs(wineserverPid)};
    };
    HWND memo = bench::FindControl(form, IDC_Memo2);
    const Clock::time_point start = Clock::now();
    const Sample before = sample(start);
    PostMessageW(form, WM_CLOSE, 0, 0);
    // Samples until the end; threads that are gone report nothing, so a sample taken while the
    // process ended is dropped.
    std::optional<Sample> killing, last;
    std::vector<Sample> samples;
    bool ended = false;
    while (!(ended = WaitForSingleObject(app.process.Get(), 100) == WAIT_OBJECT_0)) {
        if (MillisecondsSince(start) > kCloseTimeoutMs) break;
        const Sample now = sample(start);
        if (WaitForSingleObject(app.process.Get(), 0) == WAIT_OBJECT_0) break;
        samples.push_back(now);
        if (!killing && TextOf(memo).find(L"Killing :") != std::wstring::npos) killing = now;
    }
    ended = ended || WaitForSingleObject(app.process.Get(), 0) == WAIT_OBJECT_0;
    const double wallMs = MillisecondsSince(start);
    EndProcess(app);

    std::printf("server stand-in running before the close: %s\n", serverUp ? "yes" : "NO");
    std::printf("close to end of process: %.0f ms%s\n", wallMs,
                ended ? "" : " (did not end: terminated)");
    auto report = [&](const char* what, const Sample& from, const Sample& to) {
        const double ms = to.atMs - from.atMs;
        const double cpu = to.cpuMs - from.cpuMs;
        std::printf("  %-46s %6.0f ms, kalvane.exe %6.1f ms = %6s", what, ms, cpu,
                    Percent(cpu, ms).c_str());
        if (from.wineserverMs && to.wineserverMs)
            std::printf(", wineserver %6s",
                        Percent(*to.wineserverMs - *from.wineserverMs, ms).c_str());
        std::printf("\n");
    };
    std::printf(
        "processor time of kalvane.exe as a share of one processor (goal for the waits:\n"
        "at most 2 %%; wineserver serves every program of the prefix):\n");
    if (samples.empty()) {
        std::printf("  no sample\n\n");
    } else {
        report("whole close (up to the last sample)", before, samples.back());
        if (killing) {
            report("polling passes (500 ms pauses and scans)", before, *killing);
            // The wait after the termination, up to the last sample before the final scan.
            const Sample* waitEnd = nullptr;
            for (const Sample& s : samples)
                if (s.atMs > killing->atMs && s.atMs <= killing->atMs + 1900) waitEnd = &s;
            if (waitEnd) report("2000 ms wait after the forced termination", *killing, *waitEnd);
            // The same without its first 300 ms, where the window paints the "Killing :" line
            // and the termination is made: the wait with nothing to do.
            const Sample* idleStart = nullptr;
            for (const Sample& s : samples)
                if (!idleStart && s.atMs >= killing->atMs + 300) idleStart = &s;
            if (idleStart && waitEnd && waitEnd->atMs > idleStart->atMs)
                report("  the same from its 300th ms on", *idleStart, *waitEnd);
        } else {
            std::printf("  no \"Killing :\" line seen: the phases cannot be told apart\n");
        }
    }

    // What the same wait costs when it polls the queue without sleeping.
    const double threadBefore = ThreadCpuMs();
    const std::optional<double> spinServerBefore = WineserverCpuMs(wineserverPid);
    const Clock::time_point spinStart = Clock::now();
    const DWORD spinTick = GetTickCount();
    MSG msg;
    while (GetTickCount() - spinTick <= kBusyPollMs) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    const double spinWallMs = MillisecondsSince(spinStart);
    const double spinCpuMs = ThreadCpuMs() - threadBefore;
    const std::optional<double> spinServerAfter = WineserverCpuMs(wineserverPid);
    std::printf("reference, polling without sleeping for %lu ms: this thread %s", kBusyPollMs,
                Percent(spinCpuMs, spinWallMs).c_str());
    if (spinServerBefore && spinServerAfter)
        std::printf(", wineserver %s",
                    Percent(*spinServerAfter - *spinServerBefore, spinWallMs).c_str());
    std::printf(" of one processor\n\n");
}

// ---- 2. One scan, processes only against the full snapshot ------------------------------------

// The program's walk over a snapshot that also holds what the walk does not use, for comparison.
std::vector<std::wstring> FullSnapshotVncEntries() {
    std::vector<std::wstring> entries;
    const platform::OwnedSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0));
    if (!snapshot) return entries;
    PROCESSENTRY32W process{};
    process.dwSize = sizeof process;
    for (BOOL more = Process32FirstW(snapshot.Get(), &process); more;
         more = Process32NextW(snapshot.Get(), &process)) {
        std::wstring entry = watchdog::MakeProcessEntry(process.szExeFile, process.th32ProcessID);
        if (!watchdog::IsVncEntry(entry)) continue;
        // The program asks each matching process for its session: so does the comparison.
        watchdog::ProcessSessionId(process.th32ProcessID);
        entries.push_back(std::move(entry));
    }
    return entries;
}

double TimeScanMs(bool full, size_t& found) {
    const Clock::time_point start = Clock::now();
    found = full ? FullSnapshotVncEntries().size() : watchdog::SnapshotVncProcesses().size();
    return MillisecondsSince(start);
}

void BenchScan(const fs::path& stub, const fs::path& work, int runs) {
    std::printf("== one scan with %d stand-in processes running (%d runs each)\n", kStandIns, runs);
    const fs::path folder = work / L"scan";
    fs::create_directories(folder);
    fs::copy_file(stub, folder / L"WinVNC.exe", fs::copy_options::overwrite_existing);
    std::vector<StartedProcess> standIns;
    for (int i = 0; i < kStandIns; ++i)
        standIns.push_back(StartProcess(folder / L"WinVNC.exe", L" -run", folder));
    const bool allUp =
        WaitFor(180'000, [&] { return LineCount(folder / L"commands.log") >= size_t(kStandIns); });
    Sleep(500);

    size_t foundProcesses = 0, foundFull = 0;
    TimeScanMs(false, foundProcesses);  // warm-up: the binding of the snapshot functions
    TimeScanMs(true, foundFull);
    std::vector<double> processesOnly, full;
    for (int i = 0; i < runs; ++i) {
        processesOnly.push_back(TimeScanMs(false, foundProcesses));
        full.push_back(TimeScanMs(true, foundFull));
    }
    for (StartedProcess& standIn : standIns) EndProcess(standIn);

    const double medianProcesses = Median(processesOnly);
    const double medianFull = Median(full);
    std::printf("stand-ins running: %s; entries found: %zu (processes only), %zu (full)\n",
                allUp ? "all" : "NOT ALL", foundProcesses, foundFull);
    std::printf("processes-only snapshot (SnapshotVncProcesses):      median %8.2f ms\n",
                medianProcesses);
    std::printf("full snapshot (TH32CS_SNAPALL, the same walk):        median %8.2f ms\n",
                medianFull);
    std::printf("full / processes only: %.2f\n",
                medianProcesses > 0 ? medianFull / medianProcesses : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: watchdog_bench KALVANE_EXE VNCSTUB_EXE [scan runs] [wineserver pid]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : kDefaultScanRuns;
    std::string wineserverPid;
    if (argc > 4)
        for (const wchar_t* c = argv[4]; *c; ++c) wineserverPid += char(*c);
    const fs::path work = fs::temp_directory_path() /
                          (L"kalvane-bench-watchdog-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(work);
    BenchShutdown(argv[1], argv[2], work, wineserverPid);
    BenchScan(argv[2], work, runs);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
