// Paint benchmark: times full-window repaints of kalvane.exe's main window against the paint
// floor, a window with the same standard controls and none of Kalvane's own, and reads the GDI
// objects of each process before and after the repaints. It reports figures and never fails:
// it is a measurement, not a test.
//
//   paint_bench KALVANE_EXE FLOOR_EXE [repaints] [rounds]
//
// A repaint invalidates the whole window with all its children and has it painted at once
// (RedrawWindow with RDW_UPDATENOW, which sends WM_PAINT to each window that needs it and
// returns when the last one is painted). Each round starts both programs afresh; the medians of
// the rounds are reported.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"

using namespace bench;

namespace {

constexpr int kDefaultRepaints = 1000;
constexpr int kDefaultRounds = 3;
constexpr double kWindowTimeoutMs = 60'000;
constexpr DWORD kSettleMs = 500;
constexpr DWORD kExitTimeoutMs = 15'000;

struct Program {
    const char* label;
    fs::path exe;
    const wchar_t* windowClass;
};

// The GDI objects of the process, or nothing where the system does not report them (Wine's
// GetGuiResources answers 0 with ERROR_CALL_NOT_IMPLEMENTED).
std::optional<DWORD> GdiObjects(HANDLE process) {
    SetLastError(ERROR_SUCCESS);
    const DWORD count = GetGuiResources(process, GR_GDIOBJECTS);
    if (count == 0) return std::nullopt;
    return count;
}

struct Sample {
    double totalMs = 0;
    std::optional<DWORD> gdiBefore, gdiAfter;
};

std::optional<Sample> Measure(const Program& program, int repaints, int number) {
    ProgramFolder folder(program.exe, L"kalvane-paint-", number);
    const StartedProcess started = StartProcess(folder.Exe(), L"", folder.Folder());
    if (!started.process) return std::nullopt;
    HWND window = nullptr;
    const bool shown = PollUntil(
        [&] { return (window = FindShownWindow(started.pid, program.windowClass)) != nullptr; },
        Clock::now(), kWindowTimeoutMs);
    std::optional<Sample> sample;
    if (shown) {
        Sleep(kSettleMs);
        sample.emplace();
        sample->gdiBefore = GdiObjects(started.process.Get());
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < repaints; ++i)
            RedrawWindow(window, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // Anything the paints asked for in turn has been handled once the window answers.
        Send(window, WM_NULL);
        sample->totalMs = MillisecondsSince(start);
        sample->gdiAfter = GdiObjects(started.process.Get());
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        std::printf("  %s: no window\n", program.label);
    }
    if (WaitForSingleObject(started.process.Get(), kExitTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(started.process.Get(), 1);
        WaitForSingleObject(started.process.Get(), kExitTimeoutMs);
    }
    return sample;
}

std::string GdiText(const std::optional<DWORD>& count) {
    return count ? std::to_string(*count) : std::string("not reported");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: paint_bench KALVANE_EXE FLOOR_EXE [repaints] [rounds]\n");
        return 0;
    }
    const int repaints = argc > 3 ? std::max(1, _wtoi(argv[3])) : kDefaultRepaints;
    const int rounds = argc > 4 ? std::max(1, _wtoi(argv[4])) : kDefaultRounds;
    const Program kalvane{"kalvane", argv[1], L"TForm1"};
    const Program floor{"floor", argv[2], L"PaintFloorWindow"};
    const Program* programs[] = {&kalvane, &floor};
    for (const Program* program : programs) {
        if (!fs::exists(program->exe)) {
            std::printf("no such program: %s\n", Narrow(program->exe.wstring()).c_str());
            return 0;
        }
    }

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("paint benchmark: %d full-window repaints per round, %d rounds of each program\n",
                repaints, rounds);
    std::vector<double> totals[2];
    bool gdiReported = false;
    int number = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            // Each round starts with the other program, which spreads any drift of the load.
            const int which = (round + i) % 2;
            const std::optional<Sample> sample = Measure(*programs[which], repaints, ++number);
            if (!sample) continue;
            totals[which].push_back(sample->totalMs);
            gdiReported = gdiReported || sample->gdiBefore;
            std::printf(
                "  round %d %-8s %8.1f ms (%.3f ms a repaint)   GDI objects before %s,"
                " after %s\n",
                round + 1, programs[which]->label, sample->totalMs, sample->totalMs / repaints,
                GdiText(sample->gdiBefore).c_str(), GdiText(sample->gdiAfter).c_str());
        }
    }

    std::printf("\nmedians:\n");
    for (int i = 0; i < 2; ++i)
        std::printf("  %-8s %d repaints %8.1f ms (%.3f ms a repaint)   (%zu rounds)\n",
                    programs[i]->label, repaints, Median(totals[i]), Median(totals[i]) / repaints,
                    totals[i].size());
    if (Median(totals[1]) > 0)
        std::printf("repaint time, kalvane / floor: %.2f\n", Median(totals[0]) / Median(totals[1]));
    if (!gdiReported)
        std::printf(
            "GDI objects: not reported by this system (GetGuiResources answers 0, as"
            " under Wine)\n");
    return 0;
}
