// Pieces the benchmark drivers share: timing and printing, a throw-away program folder as
// deployed, and finding the windows and controls of the program under measurement.
#pragma once

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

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

// A visible top-level window of the given class that belongs to the process, or null.
inline HWND FindShownWindow(DWORD processId, const wchar_t* windowClass) {
    struct Search {
        DWORD processId;
        const wchar_t* windowClass;
        HWND found;
    } search{processId, windowClass, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) WINAPI -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner != s.processId || !IsWindowVisible(hwnd)) return TRUE;
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (std::wcscmp(name, s.windowClass) != 0) return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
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
// beside it (the start-up writes 64\UltraVNC.ini relative to the working directory). The
// version record goes one folder up, so each run gets a parent of its own too.
class ProgramFolder {
public:
    ProgramFolder(const fs::path& exe, const wchar_t* prefix, int number) {
        root_ = fs::temp_directory_path() / (std::wstring(prefix) + std::to_wstring(GetCurrentProcessId()) +
                                             L"-" + std::to_wstring(number));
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
