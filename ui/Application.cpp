// The application object: program name and title, the hidden application window, and the
// message boxes with the French button captions whatever the language of Windows.
#include "ui/Application.h"

#include <vector>

#include "platform/Handles.h"
#include "platform/PathText.h"

namespace ui {

namespace {

// Renames the standard buttons of a message box of this thread when it activates.
LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (wcscmp(cls, L"#32770") == 0) {
            SetDlgItemTextW(box, IDYES, L"&Oui");
            SetDlgItemTextW(box, IDNO, L"&Non");
            SetDlgItemTextW(box, IDCANCEL, L"Annuler");
            SetDlgItemTextW(box, IDOK, L"OK");
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

int Box(const std::wstring& text, const std::wstring& caption, UINT flags) {
    // For as long as the box is shown; a box shown from inside it has a hook of its own.
    const platform::OwnedHook renaming(
        SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, GetCurrentThreadId()));
    HWND owner = MainWindowHandle();
    if (owner && !IsWindowVisible(owner)) owner = ApplicationHandle();
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags | MB_TASKMODAL);
}

Answer ToAnswer(int result) {
    if (result == IDYES) return Answer::Yes;
    if (result == IDNO) return Answer::No;
    return Answer::Cancel;
}

}  // namespace

const std::wstring& ExeName() {
    static const std::wstring name = [] {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n < buffer.size()) return std::wstring(buffer.data(), n);
            buffer.resize(buffer.size() * 2);
        }
    }();
    return name;
}

std::wstring ExeFolder() { return platform::FolderOf(ExeName()); }

const std::wstring& Title() {
    static const std::wstring title = [] {
        std::wstring t = platform::FileNameOf(ExeName());
        t = t.substr(0, t.find(L'.'));
        if (t.size() > 1) CharLowerBuffW(t.data() + 1, static_cast<DWORD>(t.size() - 1));
        return t;
    }();
    return title;
}

HWND ApplicationHandle() {
    static HWND handle = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TApplication";
        RegisterClassExW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, Title().c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, wc.hInstance, nullptr);
    }();
    return handle;
}

namespace {
HWND mainWindow = nullptr;
}

HWND MainWindowHandle() { return mainWindow; }

void SetMainWindowHandle(HWND hwnd) {
    // The first window created becomes the application's main window.
    if (!mainWindow) mainWindow = hwnd;
}

void ShowMessage(const std::wstring& text) { Box(text, Title(), MB_OK); }

Answer Confirm(const std::wstring& text, bool withCancel) {
    return ToAnswer(
        Box(text, L"Confirmer",
            (withCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION | MB_DEFBUTTON1));
}

Answer AskInformation(const std::wstring& text) {
    return ToAnswer(Box(text, L"Informations", MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON1));
}

void ShowErrorBox(const std::wstring& text) { Box(text, L"Erreur", MB_OK | MB_ICONERROR); }

void ShowDefaultError(const std::wstring& message) {
    std::wstring text = message;
    // The message is shown with a final period, never two.
    if (!text.empty() && text.back() != L'.') text += L'.';
    Box(text, Title(), MB_OK | MB_ICONERROR);
}

}  // namespace ui
