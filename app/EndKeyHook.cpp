// The end key's low-level keyboard hook and the window it hands the key to.
#include "app/EndKeyHook.h"

#include "ui/Guard.h"

namespace {

constexpr wchar_t kWindowClass[] = L"KalvaneEndKey";
constexpr UINT kEndKeyMessage = WM_APP + 1;

// A low-level hook has no context of its own: the one hook of the program.
EndKeyHook* g_installed = nullptr;

session::EndKeyChord::Key KeyOf(DWORD virtualKey) {
    using Key = session::EndKeyChord::Key;
    switch (virtualKey) {
        case VK_LCONTROL:
            return Key::LeftControl;
        case VK_RCONTROL:
            return Key::RightControl;
        case VK_LMENU:
            return Key::LeftAlt;
        case VK_RMENU:
            return Key::RightAlt;
        case VK_ESCAPE:
            return Key::Escape;
        default:
            return Key::Other;
    }
}

}  // namespace

EndKeyHook::EndKeyHook(std::function<void()> onEndKey) : onEndKey_(std::move(onEndKey)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

EndKeyHook::~EndKeyHook() {
    SetActive(false);
    if (window_) DestroyWindow(window_);
}

void EndKeyHook::SetActive(bool active) {
    if (active == Active()) return;
    if (!active) {
        hook_.Reset();
        g_installed = nullptr;
        return;
    }
    // Keys pressed while the hook was off were not seen: the chord starts from nothing held.
    chord_.Reset();
    g_installed = this;
    hook_.Reset(SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardProc, GetModuleHandleW(nullptr), 0));
    if (!hook_) g_installed = nullptr;
}

LRESULT CALLBACK EndKeyHook::KeyboardProc(int code, WPARAM message, LPARAM event) {
    if (code == HC_ACTION && g_installed) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const bool injected = (key->flags & (LLKHF_INJECTED | LLKHF_LOWER_IL_INJECTED)) != 0;
        if (g_installed->chord_.OnKey(KeyOf(key->vkCode), down, injected))
            PostMessageW(g_installed->window_, kEndKeyMessage, 0, 0);
    }
    // Every key goes on at once, the end key included.
    return CallNextHookEx(nullptr, code, message, event);
}

LRESULT CALLBACK EndKeyHook::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kEndKeyMessage) {
        auto* self = reinterpret_cast<EndKeyHook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A key that arrived just before the hook was taken off ends nothing more.
        if (self && self->Active()) ui::Guard(self->onEndKey_);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
