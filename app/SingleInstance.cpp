// The single-instance mutex and the hand-over to the running window.
#include "app/SingleInstance.h"

namespace single_instance {

namespace {

// In the user's own session namespace: another user's Kalvane on the same PC is not ours.
constexpr wchar_t kMutexName[] = L"Local\\Kalvane.Instance.8d1e4b2a";
// A window property, not the class name alone: other programs have windows of class "TForm1".
constexpr wchar_t kMainWindowProperty[] = L"Kalvane.MainWindow.8d1e4b2a";

BOOL CALLBACK BringMarkedWindowToFront(HWND window, LPARAM) {
    if (!GetPropW(window, kMainWindowProperty)) return TRUE;
    if (IsIconic(window)) {
        // Hidden first: under Wine with an X window manager, a restore alone leaves the window
        // iconified on the screen while Windows counts it restored; shown again it comes back.
        ShowWindow(window, SW_HIDE);
        ShowWindow(window, SW_RESTORE);
    }
    SetForegroundWindow(window);
    return FALSE;
}

}  // namespace

bool TakeOrHandOver() {
    // Held until the process ends, which releases it; never closed on purpose.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    const DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) return true;
    // Refused access means the name is taken; any other failure cannot tell, so this start goes
    // on as it always did.
    if (!mutex && error != ERROR_ACCESS_DENIED) return true;
    // A running Kalvane still starting has no marked window yet: then there is nothing to show,
    // and this start ends all the same.
    EnumWindows(BringMarkedWindowToFront, 0);
    return false;
}

void MarkMainWindow(HWND window) {
    SetPropW(window, kMainWindowProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
}

void UnmarkMainWindow(HWND window) { RemovePropW(window, kMainWindowProperty); }

}  // namespace single_instance
