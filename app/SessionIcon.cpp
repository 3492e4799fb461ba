// The notification-area icon: its hidden window, the shell's calls, its menu.
#include "app/SessionIcon.h"

#include <windowsx.h>

#include "app/SessionSigns.h"
#include "ui/Guard.h"

namespace {

constexpr UINT kIconId = 1;
constexpr UINT_PTR kLingerTimer = 1;
// Long enough for the end's notification to be read.
constexpr UINT kLingerMs = 10000;

// The menu, destroyed on every path.
struct OwnedMenu {
    HMENU menu = CreatePopupMenu();
    ~OwnedMenu() {
        if (menu) DestroyMenu(menu);
    }
};

}  // namespace

SessionIcon::SessionIcon(HICON icon, Handlers handlers)
    : icon_(icon), handlers_(std::move(handlers)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    RegisterClassW(&windowClass);
    // A hidden top-level window: the menu needs one that may come to the foreground.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, WindowClass, L"Kalvane", WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
}

SessionIcon::~SessionIcon() {
    Remove();
    if (window_) DestroyWindow(window_);
}

NOTIFYICONDATAW SessionIcon::IconData(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = flags;
    return data;
}

void SessionIcon::ShowState(session::Phase phase, const std::wstring& words,
                            const std::wstring& who) {
    const session::Phase before = phase_;
    phase_ = phase;
    words_ = words;
    who_ = who;
    if (active_ || shown_) Update(session::IconNotice(before, phase, words));
}

void SessionIcon::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        KillTimer(window_, kLingerTimer);
        Update(L"");
    } else if (shown_) {
        Update(L"");
        SetTimer(window_, kLingerTimer, kLingerMs, nullptr);
    }
}

void SessionIcon::Update(const std::wstring& notice) {
    NOTIFYICONDATAW data = IconData(NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_SHOWTIP);
    data.uCallbackMessage = CallbackMessage;
    data.hIcon = icon_;
    const std::wstring tip = session::IconTip(phase_, words_, who_, active_);
    tip.copy(data.szTip, std::size(data.szTip) - 1);
    if (!notice.empty()) {
        data.uFlags |= NIF_INFO;
        data.dwInfoFlags = NIIF_INFO;
        notice.copy(data.szInfo, std::size(data.szInfo) - 1);
        wcscpy(data.szInfoTitle, L"Kalvane");
    }
    if (shown_) {
        Shell_NotifyIconW(NIM_MODIFY, &data);
        return;
    }
    // No notification area (the shell not started yet): the icon comes with TaskbarCreated.
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return;
    shown_ = true;
    data.uVersion = NOTIFYICON_VERSION_4;
    versionFour_ = Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

void SessionIcon::Remove() {
    KillTimer(window_, kLingerTimer);
    if (!shown_) return;
    NOTIFYICONDATAW data = IconData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
    shown_ = false;
}

LRESULT CALLBACK SessionIcon::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* self = reinterpret_cast<SessionIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->OnMessage(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT SessionIcon::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CallbackMessage) {
        // Version 4: the event in the low word, the anchor in wParam; before it, the mouse
        // message alone, the pointer being where it happened.
        POINT at{};
        if (versionFour_) {
            at = {GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)};
        } else {
            GetCursorPos(&at);
        }
        ui::Guard([&] { OnIconEvent(LOWORD(lParam), at); });
        return 0;
    }
    if (message == WM_TIMER && wParam == kLingerTimer) {
        Remove();
        return 0;
    }
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // The shell restarted: its icons are gone, this one comes back while it is wanted.
        shown_ = false;
        if (active_) Update(L"");
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void SessionIcon::OnIconEvent(UINT event, POINT at) {
    switch (event) {
        case WM_CONTEXTMENU:  // right click, Shift+F10, the menu key
        case NIN_SELECT:      // left click
        case NIN_KEYSELECT:   // Enter, Space
        case WM_RBUTTONUP:    // before version 4
        case WM_LBUTTONUP:
            ShowMenu(at);
            return;
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONUSERCLICK:
            // The end's notification was seen or went: nothing more keeps the icon.
            if (!active_) Remove();
            return;
        default:
            return;
    }
}

void SessionIcon::ShowMenu(POINT at) {
    OwnedMenu menu;
    if (!menu.menu) return;
    AppendMenuW(menu.menu, MF_STRING | (active_ ? 0 : MF_GRAYED), EndCommand, session::IconEndItem);
    AppendMenuW(menu.menu, MF_STRING, ShowCommand, session::IconShowItem);
    SetMenuDefaultItem(menu.menu, ShowCommand, FALSE);
    // The menu closes when the user clicks elsewhere only if its window is in the foreground.
    SetForegroundWindow(window_);
    const UINT command = TrackPopupMenuEx(
        menu.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_BOTTOMALIGN, at.x, at.y,
        window_, nullptr);
    PostMessageW(window_, WM_NULL, 0, 0);
    if (command == EndCommand && active_ && handlers_.end) handlers_.end();
    if (command == ShowCommand && handlers_.show) handlers_.show();
}
