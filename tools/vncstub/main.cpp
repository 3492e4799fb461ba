// The stand-in for the VNC server WinVNC.exe, for tests and the demo folder. It records every
// command line it receives in commands.log beside itself; "-run" keeps it running until a
// "-kill" for the same folder arrives; every other command returns at once.
//
// stub-mode.txt beside the program, read when a "-kill" reaches a running instance, chooses how
// it reacts: "normal" (stop at once, the default), "slow" (stop about 1200 ms later) or
// "stubborn" (ignore it; only termination ends the process).
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/PathText.h"

namespace {

// Message-only windows of this class, titled with the program's folder, are the running
// "-run" instances; a "-kill" closes those of its own folder, so that parallel tests with
// their own folders leave each other alone.
constexpr wchar_t kWindowClass[] = L"KalvaneVncStandIn";
constexpr UINT_PTR kSlowStopTimer = 1;
constexpr UINT kSlowStopDelayMs = 1200;

std::wstring ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            return platform::FolderOf(std::wstring(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Everything after the program name, exactly as received. A launcher puts one blank between
// the program and its parameters; only that one is dropped, so parameters that begin with a
// blank keep it.
std::wstring ParametersAsReceived() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    if (*line == L' ' || *line == L'\t') ++line;
    return line;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// One line per launch. Several instances may write at once: append-only opens retried while
// another instance holds the file.
void RecordCommandLine(const std::wstring& folder, const std::wstring& parameters) {
    const std::string line = ToUtf8(parameters) + "\r\n";
    const std::wstring path = folder + L"commands.log";
    for (int attempt = 0; attempt < 200; ++attempt) {
        const platform::OwnedFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
        if (file) {
            DWORD written = 0;
            WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            return;
        }
        Sleep(10);
    }
}

std::vector<std::wstring> Words(const std::wstring& text) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text + L" ") {
        if (c == L' ' || c == L'\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += static_cast<wchar_t>(std::towlower(c));
        }
    }
    return words;
}

bool HasWord(const std::wstring& parameters, const wchar_t* wanted) {
    for (const auto& word : Words(parameters)) {
        if (word == wanted) return true;
    }
    return false;
}

std::wstring StopMode(const std::wstring& folder) {
    const platform::OwnedFile file(CreateFileW((folder + L"stub-mode.txt").c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return L"normal";
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file.Get(), buffer, sizeof(buffer) - 1, &read, nullptr);
    std::wstring mode;
    for (DWORD i = 0; i < read; ++i) {
        if (buffer[i] > ' ') mode += static_cast<wchar_t>(std::towlower(buffer[i]));
    }
    return mode;
}

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            const std::wstring mode = StopMode(ProgramFolder());
            if (mode == L"stubborn") return 0;
            if (mode == L"slow") {
                SetTimer(window, kSlowStopTimer, kSlowStopDelayMs, nullptr);
                return 0;
            }
            DestroyWindow(window);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kSlowStopTimer) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int RunUntilKilled(HINSTANCE instance, const std::wstring& folder) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = StandInProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, folder.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

void AskRunningInstancesToStop(const std::wstring& folder) {
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, kWindowClass, folder.c_str())) != nullptr;) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::wstring folder = ProgramFolder();
    const std::wstring parameters = ParametersAsReceived();
    RecordCommandLine(folder, parameters);
    if (HasWord(parameters, L"-kill")) {
        AskRunningInstancesToStop(folder);
        return 0;
    }
    if (HasWord(parameters, L"-run")) return RunUntilKilled(instance, folder);
    return 0;
}
