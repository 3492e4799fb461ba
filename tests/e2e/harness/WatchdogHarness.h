// End-to-end helpers for the VNC process watchdog: server stand-ins started by the test, the
// processes that run from a folder, a real click on a page tab, and the log pane watched while
// the window closes. Header-only, on top of Harness.h.
#pragma once

#include "Harness.h"
// Harness.h brings windows.h, whose types commctrl.h and tlhelp32.h need first.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <thread>

namespace e2e {

// A WinVNC.exe stand-in started by the test itself ("-run": it runs until told or made to
// stop). Terminated when the object goes, so a test never leaves one behind.
class StandIn {
  public:
    explicit StandIn(const fs::path& exe) {
        StartedProcess started = StartProcess(exe, L" -run", exe.parent_path());
        process_ = std::move(started.process);
        pid_ = started.pid;
    }
    ~StandIn() {
        if (!process_) return;
        if (Running()) {
            TerminateProcess(process_.Get(), 1);
            WaitForSingleObject(process_.Get(), 5000);
        }
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    DWORD Pid() const { return pid_; }
    HANDLE Process() const { return process_.Get(); }
    bool Running() const {
        return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
    }
    // The process entry the program lists for it.
    std::wstring Entry() const { return L"WinVNC.exe-WinVNC.exe(" + std::to_wstring(pid_) + L")"; }

  private:
    platform::OwnedHandle process_;
    DWORD pid_ = 0;
};

// The creation time of a process, in 100 ns units.
inline uint64_t CreationTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The exit time of an ended process, in 100 ns units.
inline uint64_t ExitTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    return (uint64_t(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
}

// The lines of a text written with "\r\n" (a last empty piece after a final break is dropped).
inline std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline int CountOf(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

// A page tab's rectangle on the screen; TCM_GETITEMRECT writes into the program's memory.
inline std::optional<RECT> TabItemScreenRect(HWND tab, int index) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tab, &pid);
    const platform::OwnedHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    if (!process) return std::nullopt;
    std::optional<RECT> result;
    if (void* remote = VirtualAllocEx(process.Get(), nullptr, sizeof(RECT),
                                      MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
        DWORD_PTR ok = 0;
        RECT rect{};
        if (SendMessageTimeoutW(tab, TCM_GETITEMRECT, WPARAM(index), LPARAM(remote),
                                SMTO_ABORTIFHUNG, 5000, &ok) &&
            ok && ReadProcessMemory(process.Get(), remote, &rect, sizeof rect, nullptr)) {
            MapWindowPoints(tab, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
            result = rect;
        }
        VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
    }
    return result;
}

// Picks a page as the user does, with a real mouse click on its tab (a page change set by
// messages from outside would not reach the program as the user's choice). False when the tab
// is missing or the click cannot be made.
inline bool ClickTab(HWND tab, const std::wstring& caption) {
    const std::vector<std::wstring> items = TabItems(tab);
    auto it = std::find(items.begin(), items.end(), caption);
    if (it == items.end()) return false;
    const int index = int(it - items.begin());
    const std::optional<RECT> rect = TabItemScreenRect(tab, index);
    if (!rect) return false;
    SetForegroundWindow(GetAncestor(tab, GA_ROOT));
    return MouseClick((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2) &&
           WaitForPage(tab, index);
}

// What the test saw while the program ran its shutdown sequence.
struct ShutdownWatch {
    std::wstring log;                     // the log pane's last text read before the window went
    bool exited = false;                  // the program ended within the time given
    std::vector<std::wstring> questions;  // texts of message boxes that appeared meanwhile
};

// Reads the log pane every few milliseconds until the program ends, keeping the last text seen
// (the pane goes with the window, so its final lines must be caught while they show). A
// message box that appears is noted and answered with `answer`, so that the program can end.
// `during`, when given, runs once, as soon as `when` holds on the text seen.
inline ShutdownWatch WatchUntilExit(Program& program, HWND memo, Millis timeout,
                                    const std::wstring& answer = L"&Oui",
                                    const std::function<bool(const std::wstring&)>& when = {},
                                    const std::function<void()>& during = {}) {
    ShutdownWatch watch;
    bool duringDone = !during;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (program.HasExited()) {
            watch.exited = true;
            break;
        }
        if (IsWindow(memo)) {
            std::wstring text = TextOf(memo);
            if (!text.empty()) watch.log = std::move(text);
        }
        if (!duringDone && when(watch.log)) {
            during();
            duringDone = true;
        }
        for (const MessageBoxView& box : MessageBoxes(program.Pid())) {
            watch.questions.push_back(box.text);
            PressMessageBoxButton(box, answer);
            WaitUntil([&] { return !IsWindow(box.hwnd); }, 5s);
        }
        ::Sleep(20);
    }
    return watch;
}

}  // namespace e2e
