// Pieces the benchmark drivers share: timing, medians, polling and printing, starting a program, a
// throw-away program folder as deployed, and finding and reading the windows and controls of
// the program under measurement.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Handles.h"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// UTF-16 to UTF-8, for printing.
inline std::string Narrow(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    return result;
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Polls every pollMs until pred holds; false once timeoutMs have passed since start.
template <typename Pred>
bool PollUntil(Pred pred, Clock::time_point start, double timeoutMs, DWORD pollMs = 5) {
    while (!pred()) {
        if (MillisecondsSince(start) > timeoutMs) return false;
        Sleep(pollMs);
    }
    return true;
}

// A process started by StartProcess: its handle (the caller closes it) and its id.
struct StartedProcess {
    platform::OwnedHandle process;
    DWORD pid = 0;
};

// Starts exe, its quoted name followed by arguments as command line, in folder; says why on
// standard output when it cannot, and returns an empty StartedProcess then.
inline StartedProcess StartProcess(const fs::path& exe, const std::wstring& arguments,
                                   const fs::path& folder) {
    std::wstring commandLine = L"\"" + exe.wstring() + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info)) {
        std::printf("  cannot start %s (error %lu)\n", Narrow(exe.wstring()).c_str(),
                    GetLastError());
        return {};
    }
    const platform::OwnedHandle thread(info.hThread);  // not needed
    return {platform::OwnedHandle(info.hProcess), info.dwProcessId};
}

// A message sent to another process's window, given up after 10 s if that process hangs;
// -1 then.
inline LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result))
        return -1;
    return LRESULT(result);
}

// The text of another process's window or control.
inline std::wstring TextOf(HWND hwnd) {
    LRESULT length = Send(hwnd, WM_GETTEXTLENGTH);
    if (length <= 0) return {};
    std::wstring text(size_t(length) + 1, L'\0');
    LRESULT copied = Send(hwnd, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
    text.resize(copied > 0 ? size_t(copied) : 0);
    return text;
}

// A visible top-level window of the given class that belongs to the process, or null. Only the
// windows of that class are asked, so that a caller may ask every millisecond without loading
// the window server that the measured program waits on.
inline HWND FindShownWindow(DWORD processId, const wchar_t* windowClass) {
    for (HWND hwnd = FindWindowExW(nullptr, nullptr, windowClass, nullptr); hwnd;
         hwnd = FindWindowExW(nullptr, hwnd, windowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == processId && IsWindowVisible(hwnd)) return hwnd;
    }
    return nullptr;
}

// The descendant of root with this control identifier, or null.
inline HWND FindControl(HWND root, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        root,
        [](HWND hwnd, LPARAM param) WINAPI -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (GetDlgCtrlID(hwnd) != s->id) return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A fresh program folder as it is deployed: the program, with the server folders 32 and 64
// beside it (the start-up writes UltraVNC.ini into the server's folder). The
// version record goes one folder up, so each run gets a parent of its own too.
class ProgramFolder {
  public:
    ProgramFolder(const fs::path& exe, const wchar_t* prefix, int number) {
        root_ = fs::temp_directory_path() /
                (std::wstring(prefix) + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(number));
        folder_ = root_ / L"program";
        fs::create_directories(folder_ / L"32");
        fs::create_directories(folder_ / L"64");
        exe_ = folder_ / exe.filename();
        fs::copy_file(exe, exe_, fs::copy_options::overwrite_existing);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    ~ProgramFolder() {
        // The files of a program that has just ended can stay locked for a moment.
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::error_code error;
            fs::remove_all(root_, error);
            if (!error) return;
            Sleep(100);
        }
    }
    const fs::path& Folder() const { return folder_; }
    const fs::path& Exe() const { return exe_; }

  private:
    fs::path root_, folder_, exe_;
};

}  // namespace bench
