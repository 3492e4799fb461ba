// Start-up benchmark: times kalvane.exe from process start until its window is on the screen,
// against a minimal window program started the same way in the same run, and compares their
// peak working sets. A third program, the floor, loads the system DLLs and makes the system
// calls that Kalvane's start cannot do without, and shows which part of the difference is
// Kalvane's own. A fourth, the controls floor, is the floor plus the standard controls of
// Windows that Kalvane's window holds, and shows how much of Kalvane's own part those controls
// take. It reports figures and never fails: it is a measurement, not a test.
//
//   startup_bench KALVANE_EXE MINIMAL_EXE FLOOR_EXE CONTROLS_FLOOR_EXE [runs]
// psapi.h needs the types of windows.h.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bench/common/BenchSupport.h"

using namespace bench;

namespace {

constexpr int kDefaultRuns = 10;
// Every millisecond: coarser polls round each start up to the next poll, by as much as a step of
// the work measured.
constexpr DWORD kPollMs = 1;
constexpr DWORD kWindowTimeoutMs = 60'000;
// The window has painted and settled by then; the peak of the start itself is what we want,
// and a little later it no longer grows.
constexpr DWORD kSettleMs = 300;
constexpr DWORD kExitTimeoutMs = 15'000;

struct Program {
    const char* label;
    fs::path exe;
    const wchar_t* windowClass;  // the window that counts as "shown"
};

struct Sample {
    double startToWindowMs = 0;
    double peakWorkingSetMb = 0;
    double closeMs = 0;
    bool forcedToEnd = false;
};

// The server that ends at once (quiet_server.cpp), beside this program.
fs::path ServerStandIn() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path() / L"quiet_server.exe";
}

std::optional<Sample> Measure(const Program& program, int number) {
    bench::ProgramFolder folder(program.exe, L"kalvane-bench-", number);
    // A server in both server folders, as installed: Kalvane shows no window without one.
    for (const wchar_t* bits : {L"32", L"64"})
        fs::copy_file(ServerStandIn(), folder.Folder() / bits / L"WinVNC.exe",
                      fs::copy_options::overwrite_existing);
    Clock::time_point start = Clock::now();
    StartedProcess started = StartProcess(folder.Exe(), L"", folder.Folder());
    if (!started.process) return std::nullopt;
    const platform::OwnedHandle& process = started.process;

    Sample sample;
    HWND window = nullptr;
    while (!(window = bench::FindShownWindow(started.pid, program.windowClass))) {
        if (WaitForSingleObject(process.Get(), kPollMs) == WAIT_OBJECT_0) {
            std::printf("  %s: ended before showing its window\n", program.label);
            return std::nullopt;
        }
        if (MillisecondsSince(start) > kWindowTimeoutMs) {
            std::printf("  %s: no window after %lu ms\n", program.label, kWindowTimeoutMs);
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), kExitTimeoutMs);
            return std::nullopt;
        }
    }
    sample.startToWindowMs = MillisecondsSince(start);

    Sleep(kSettleMs);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process.Get(), &memory, sizeof memory))
        sample.peakWorkingSetMb = double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);

    Clock::time_point closing = Clock::now();
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.Get(), kExitTimeoutMs) != WAIT_OBJECT_0) {
        sample.forcedToEnd = true;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), kExitTimeoutMs);
    }
    sample.closeMs = MillisecondsSince(closing);
    return sample;
}

struct Results {
    std::vector<double> startMs, peakMb, closeMs;
    int failed = 0;
    int forced = 0;

    void Add(const std::optional<Sample>& sample) {
        if (!sample) {
            ++failed;
            return;
        }
        startMs.push_back(sample->startToWindowMs);
        peakMb.push_back(sample->peakWorkingSetMb);
        closeMs.push_back(sample->closeMs);
        forced += sample->forcedToEnd;
    }
};

void PrintSummary(const Program& program, const Results& results) {
    std::printf(
        "  %-8s start to window %8.1f ms   peak working set %6.2f MB   close %7.1f ms"
        "   (%zu runs, %d failed, %d forced to end)\n",
        program.label, Median(results.startMs), Median(results.peakMb), Median(results.closeMs),
        results.startMs.size(), results.failed, results.forced);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::printf(
            "usage: startup_bench KALVANE_EXE MINIMAL_EXE FLOOR_EXE CONTROLS_FLOOR_EXE [runs]"
            " [BASELINE_KALVANE_EXE]\n");
        return 0;
    }
    int runs = argc > 5 ? std::max(1, _wtoi(argv[5])) : kDefaultRuns;
    const Program kalvane{"kalvane", argv[1], L"TForm1"};
    const Program minimal{"minimal", argv[2], L"MinimalWindow"};
    const Program floor{"floor", argv[3], L"FloorWindow"};
    const Program controls{"controls", argv[4], L"ControlsFloorWindow"};
    // Another build of kalvane.exe (the one before a change, say), started in the same turns as
    // the others: the two builds compare within one run, free of the drift between runs.
    const Program baseline{"baseline", argc > 6 ? argv[6] : L"", L"TForm1"};
    std::vector<const Program*> programs = {&kalvane, &minimal, &floor, &controls};
    if (argc > 6) programs.push_back(&baseline);
    const int programCount = int(programs.size());
    for (const Program* program : programs) {
        if (!fs::exists(program->exe)) {
            std::printf("no such program: %s\n", Narrow(program->exe.wstring()).c_str());
            return 0;
        }
    }

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf(
        "start-up benchmark: %d runs of each program, in turns, after one warm-up start of each\n",
        runs);
    int number = 0;
    // The first start pays for loading Wine's and Windows' files from disk: not counted.
    for (const Program* program : programs) Measure(*program, ++number);

    std::vector<Results> results(programs.size());
    for (int run = 0; run < runs; ++run) {
        // Each run starts with another program, which spreads any drift of the machine's load
        // over all of them.
        for (int i = 0; i < programCount; ++i) {
            int which = (run + i) % programCount;
            const Program& program = *programs[which];
            std::optional<Sample> sample = Measure(program, ++number);
            results[which].Add(sample);
            if (sample)
                std::printf("  run %2d %-8s %8.1f ms  %6.2f MB  close %7.1f ms%s\n", run + 1,
                            program.label, sample->startToWindowMs, sample->peakWorkingSetMb,
                            sample->closeMs, sample->forcedToEnd ? " (forced)" : "");
        }
    }

    std::printf("\nmedians:\n");
    for (int i = 0; i < programCount; ++i) PrintSummary(*programs[i], results[i]);
    const double kalvaneMs = Median(results[0].startMs), minimalMs = Median(results[1].startMs),
                 floorMs = Median(results[2].startMs), controlsMs = Median(results[3].startMs);
    const double kalvaneMb = Median(results[0].peakMb), minimalMb = Median(results[1].peakMb),
                 floorMb = Median(results[2].peakMb), controlsMb = Median(results[3].peakMb);
    // The goals are set against the controls floor: a program that shows this window's standard
    // controls, bare, at their places. What is left above it is Kalvane's own share.
    if (minimalMs > 0 && floorMs > 0 && controlsMs > 0) {
        std::printf("start to window, kalvane / controls floor: %.2f (goal: at most 1.10)\n",
                    kalvaneMs / controlsMs);
        std::printf(
            "  kalvane / floor: %.2f, the controls floor / floor: %.2f,"
            " the floor (system DLLs and start-up calls) / minimal: %.2f,"
            " kalvane / minimal: %.2f\n",
            kalvaneMs / floorMs, controlsMs / floorMs, floorMs / minimalMs, kalvaneMs / minimalMs);
    }
    std::printf("peak working set, kalvane - controls floor: %+.2f MB (goal: at most +0.30 MB)\n",
                kalvaneMb - controlsMb);
    std::printf(
        "  kalvane - floor: %+.2f MB, the controls floor - floor: %+.2f MB,"
        " the floor - minimal: %+.2f MB, kalvane - minimal: %+.2f MB\n",
        kalvaneMb - floorMb, controlsMb - floorMb, floorMb - minimalMb, kalvaneMb - minimalMb);
    if (programs.size() > 4) {
        const double baselineMs = Median(results[4].startMs);
        const double baselineMb = Median(results[4].peakMb);
        if (baselineMs > 0)
            std::printf(
                "kalvane against the baseline build: start %+.1f ms (%.3f), peak working"
                " set %+.2f MB; the baseline / controls floor: %.2f, %+.2f MB\n",
                kalvaneMs - baselineMs, kalvaneMs / baselineMs, kalvaneMb - baselineMb,
                baselineMs / controlsMs, baselineMb - controlsMb);
    }
    return 0;
}
