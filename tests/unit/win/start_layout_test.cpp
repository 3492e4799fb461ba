// The main window as it is made: every control made at its final place, so that the layout at
// the start moves none (each move costs the start messages and repaints).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "app/Unit1.h"

namespace {

// The child windows that were moved or resized after they were made, while the hook ran.
std::vector<HWND>* moved = nullptr;

LRESULT CALLBACK WatchMoves(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && moved && message->message == WM_WINDOWPOSCHANGED &&
        (GetWindowLongPtrW(message->hwnd, GWL_STYLE) & WS_CHILD)) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(message->lParam);
        // The system marks a place or size that did not change as such.
        if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            moved->push_back(message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST(MainWindowStart, NoControlIsMovedOnceMade) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    std::vector<HWND> seen;
    moved = &seen;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMoves, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    {
        TForm1 form{L"2.06"};
        // Without its show event (the startup sequence), which writes the band's texts.
        ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
        UnhookWindowsHookEx(hook);
        moved = nullptr;
        for (HWND hwnd : seen)
            ADD_FAILURE() << "control " << GetDlgCtrlID(hwnd) << " was moved after it was made";
    }
}
