// Directory benchmark (run by scripts/bench-update.sh): drives the real kalvane.exe through a
// whole directory update of a large directory served over loopback HTTPS, and times the start
// with that directory against the start with an empty one. It reports figures and never fails:
// it is a measurement, not a test.
//
//   update_bench KALVANE_EXE DIRECTORY_FILE [runs]
//
// The server must already serve DIRECTORY_FILE at the build's DirectoryUrl with a certificate
// that the prefix trusts (scripts/bench-update.sh does that).
// clang-format off
#include <windows.h>
#include <psapi.h>  // needs windows.h first
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/ControlIds.h"
#include "bench/common/BenchSupport.h"

using namespace bench;

namespace {

constexpr int kDefaultRuns = 5;
// Also the grain of the figures: a window or a text is noticed at the next poll, so a time can
// come out about 5 ms too long.
constexpr DWORD kPollMs = 5;
constexpr double kTimeoutMs = 120'000;
constexpr DWORD kExitTimeoutMs = 15'000;
const std::wstring kClosingLine = L"Mise \u00e0 jour du INI termin\u00e9!\r\n";

// Polls until pred holds; false after the time-out.
template <typename Pred>
bool PollUntil(Pred pred, Clock::time_point start) {
    // The qualified name is needed: inside this namespace the two-argument template hides the one
    // brought in by the using directive.
    return bench::PollUntil(pred, start, kTimeoutMs, kPollMs);
}

// The buffer starts zeroed, so a failed call gives an empty string; a class name over 63
// characters is cut short.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Walks the direct children only. The class is compared without regard to case, the caption
// exactly, its ampersand included; null when no child fits.
HWND FindButton(HWND box, const std::wstring& caption) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && TextOf(child) == caption)
            return child;
    return nullptr;
}

// The peak is the highest value since the process started and does not fall again, so a later
// reading includes the earlier one. 0 stands for a failed query.
double PeakWorkingSetMb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) return 0;
    return double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// A fresh program folder as deployed, with the given directory file (an empty one when the
// path is empty).
class ProgramFolder : public bench::ProgramFolder {
  public:
    ProgramFolder(const fs::path& exe, const fs::path& directory, int number)
        : bench::ProgramFolder(exe, L"kalvane-update-bench-", number) {
        fs::path ini = fs::path(Exe()).replace_extension(L".ini");
        if (directory.empty()) {
            // CREATE_ALWAYS leaves a file of zero bytes. The handle shares nothing, so it has to
            // be closed, at the end of this block, before the program can open the file.
            const platform::OwnedFile empty(
                CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        } else {
            fs::copy_file(directory, ini, fs::copy_options::overwrite_existing);
        }
    }
};

// One started kalvane.exe, closed (or ended) when the object goes.
class Started {
  public:
    explicit Started(const ProgramFolder& folder) {
        // Taken before the process is created, so that its creation counts in the start time.
        Clock::time_point start = Clock::now();
        StartedProcess started = StartProcess(folder.Exe(), L"", folder.Folder());
        if (!started.process) return;
        process_ = std::move(started.process);
        pid_ = started.pid;
        // The poll also stops when the process has ended, so that a program that dies early does
        // not cost the full 120 s. True therefore does not mean a window: form_ decides that.
        bool shown = PollUntil(
            [&] {
                form_ = bench::FindShownWindow(pid_, L"TForm1");
                return form_ || WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
            },
            start);
        if (form_)
            startToWindowMs_ = MillisecondsSince(start);
        else
            std::printf("  no window %s\n", shown ? "(the program ended)" : "within the time-out");
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    // Asks the window to close with a posted message, which cannot block on a hung program, and
    // ends the process by force after 15 s. The second wait is there because TerminateProcess
    // returns before the process is gone.
    ~Started() {
        if (!process_) return;
        if (form_) PostMessageW(form_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.Get(), kExitTimeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(process_.Get(), 1);
            WaitForSingleObject(process_.Get(), kExitTimeoutMs);
        }
    }
    HWND Form() const { return form_; }
    HANDLE Process() const { return process_.Get(); }
    DWORD Pid() const { return pid_; }
    double StartToWindowMs() const { return startToWindowMs_; }
    HWND Control(int id) const { return bench::FindControl(form_, id); }

  private:
    platform::OwnedHandle process_;
    DWORD pid_ = 0;
    HWND form_ = nullptr;
    double startToWindowMs_ = 0;
};

struct UpdateSample {
    double downloadMs = 0;    // click until the confirmation is shown (download and decoding)
    double saveReloadMs = 0;  // "&Oui" until the closing line (save and reload of the list)
    double peakBeforeMb = 0;  // peak working set after the start, before the update
    double peakAfterMb = 0;   // peak working set after the update
    long listCount = 0;
};

// Goes through one update in a fresh program. A step that fails gives no sample at all, and the
// destructor of Started still closes the program on each of these returns.
std::optional<UpdateSample> MeasureUpdate(const fs::path& exe, int number) {
    // Declared before the app and so destroyed after it: the process has been closed or ended by
    // the time the folder object goes.
    ProgramFolder folder(exe, {}, number);
    Started app(folder);
    if (!app.Form()) return std::nullopt;
    HWND update = app.Control(IDC_ImgBtn1), memo = app.Control(IDC_Memo2),
         list = app.Control(IDC_ListBox1);
    if (!update || !memo || !list) {
        std::printf("  controls not found\n");
        return std::nullopt;
    }
    // Lets the start settle before the first peak is read; the pause is in neither timing, as the
    // click's clock starts later.
    Sleep(300);
    UpdateSample sample;
    sample.peakBeforeMb = PeakWorkingSetMb(app.Process());

    // The click as the image button receives it from the mouse.
    RECT r{};
    GetClientRect(update, &r);
    // A client rectangle starts at 0,0, so half of right and bottom is the middle: 12,12 for a 25
    // by 25 button.
    LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    Clock::time_point click = Clock::now();
    // Posted, not sent: this thread goes on to poll without waiting for the button's handler. The
    // order matters, as the button takes a release for a click only after a press on it.
    PostMessageW(update, WM_MOUSEMOVE, 0, centre);
    PostMessageW(update, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(update, WM_LBUTTONUP, 0, centre);
    HWND box = nullptr, yes = nullptr;
    // #32770 is the system's class for dialogs, so an error box ends this poll too; the title and
    // the button are checked afterwards.
    if (!PollUntil([&] { return (box = bench::FindShownWindow(app.Pid(), L"#32770")) != nullptr; },
                   click)) {
        std::printf("  no confirmation after the click\n");
        return std::nullopt;
    }
    sample.downloadMs = MillisecondsSince(click);
    if (TextOf(box) != L"Confirmer" || !(yes = FindButton(box, L"&Oui"))) {
        std::printf("  not the confirmation: \"%s\" (is the server up and trusted?)\n",
                    Narrow(TextOf(box)).c_str());
        // Dismisses the unexpected box first, so that it is not left open when the destructor asks
        // the main window to close.
        PostMessageW(box, WM_CLOSE, 0, 0);
        return std::nullopt;
    }

    // A new clock: the checks of the box since the first reading fall into neither figure.
    Clock::time_point confirmed = Clock::now();
    // The notification that a dialog gets from its own button: identifier and BN_CLICKED in
    // wParam, the button's handle in lParam.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(yes), BN_CLICKED), LPARAM(yes));
    if (!PollUntil(
            [&] {
                // The length is the cheap test, and the text is fetched only when it fits. The
                // memo must hold the closing line and nothing else, 29 characters with its line
                // break.
                LRESULT length = Send(memo, WM_GETTEXTLENGTH);
                return length == LRESULT(kClosingLine.size()) && TextOf(memo) == kClosingLine;
            },
            confirmed)) {
        std::printf("  no closing line after the confirmation\n");
        return std::nullopt;
    }
    sample.saveReloadMs = MillisecondsSince(confirmed);
    sample.peakAfterMb = PeakWorkingSetMb(app.Process());
    sample.listCount = long(Send(list, LB_GETCOUNT));
    return sample;
}

std::optional<double> MeasureStart(const fs::path& exe, const fs::path& directory, int number) {
    ProgramFolder folder(exe, directory, number);
    Started app(folder);
    if (!app.Form()) return std::nullopt;
    // Read before the destructors run, so closing the program is not part of the figure.
    return app.StartToWindowMs();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: update_bench KALVANE_EXE DIRECTORY_FILE [runs]\n");
        return 0;
    }
    const fs::path exe = argv[1], directory = argv[2];
    // _wtoi gives 0 for text that is not a number, so "abc", like "-3", means one run.
    const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : kDefaultRuns;
    for (const fs::path& file : {exe, directory}) {
        if (!fs::exists(file)) {
            std::printf("no such file: %s\n", Narrow(file.wstring()).c_str());
            return 0;
        }
    }
    // Unbuffered, so that each line shows at once even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Counts on through both parts, warm-ups included, so no two program folders get the same
    // number: with 5 runs the updates take 1 to 6 and the starts 7 to 17.
    int number = 0;

    std::printf(
        "directory update (download, confirmation, save, reload): %d runs after one "
        "warm-up\n",
        runs);
    MeasureUpdate(exe, ++number);
    std::vector<double> download, saveReload, total, peakBefore, peakAfter;
    for (int run = 0; run < runs; ++run) {
        auto sample = MeasureUpdate(exe, ++number);
        // A failed run adds to none of the five lists, so they keep the same length, and
        // total.size() is the number of runs that worked.
        if (!sample) continue;
        download.push_back(sample->downloadMs);
        saveReload.push_back(sample->saveReloadMs);
        // Summed per run, so the median total need not be the sum of the other two medians:
        // downloads 10, 20, 30 with saves 5, 1, 3 give 21, not 23.
        total.push_back(sample->downloadMs + sample->saveReloadMs);
        peakBefore.push_back(sample->peakBeforeMb);
        peakAfter.push_back(sample->peakAfterMb);
        std::printf(
            "  run %2d  download %8.1f ms  save+reload %8.1f ms  peak working set "
            "%6.2f MB -> %6.2f MB  list %ld items\n",
            run + 1, sample->downloadMs, sample->saveReloadMs, sample->peakBeforeMb,
            sample->peakAfterMb, sample->listCount);
    }

    std::printf("\nstart to window, directory of %s vs. an empty one: %d runs each, alternating\n",
                Narrow(directory.filename().wstring()).c_str(), runs);
    MeasureStart(exe, directory, ++number);
    std::vector<double> startFull, startEmpty;
    for (int run = 0; run < runs; ++run) {
        // Swapping the order from run to run keeps either kind from always profiting from the
        // start just before it.
        bool fullFirst = run % 2 == 0;
        for (int i = 0; i < 2; ++i) {
            // In run 0 this gives full, then empty. In run 1 fullFirst is false, so i = 0 gives
            // empty and i = 1 full.
            bool full = (i == 0) == fullFirst;
            auto ms = MeasureStart(exe, full ? directory : fs::path(), ++number);
            if (!ms) continue;
            (full ? startFull : startEmpty).push_back(*ms);
            std::printf("  run %2d  %-5s %8.1f ms\n", run + 1, full ? "full" : "empty", *ms);
        }
    }

    std::printf("\nmedians:\n");
    std::printf(
        "  update: download %.1f ms, save and reload %.1f ms, total %.1f ms "
        "(%zu of %d runs; the time the confirmation stays open is not counted)\n",
        Median(download), Median(saveReload), Median(total), total.size(), runs);
    std::printf(
        "  peak working set: %.2f MB after the start, %.2f MB after the update "
        "(+%.2f MB)\n",
        Median(peakBefore), Median(peakAfter), Median(peakAfter) - Median(peakBefore));
    // The last figure is the difference of two medians, not a median of paired differences, so a
    // failed start on one side does not upset it.
    std::printf(
        "  start to window: %.1f ms with the large directory, %.1f ms with an empty "
        "one (+%.1f ms for loading the list)\n",
        Median(startFull), Median(startEmpty), Median(startFull) - Median(startEmpty));
    return 0;
}
