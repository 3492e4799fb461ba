// The main window as it is made: every control made at its final place, so that the layout at
// the start moves none (each move costs the start messages and repaints), and the hidden pages'
// controls made only when their page is first shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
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

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
}

// The child windows of a window, its children's children included.
std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

TEST(MainWindowStart, NoControlIsMovedOnceMade) {
    InitControls();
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

// "Mode avancé" and "Outils" have no window until they are first shown, by the user's choice or
// by the program's; then each makes its window and its controls once, at their final places, and
// keeps them.
TEST(MainWindowStart, HiddenPagesMakeTheirControlsAtTheirFirstShow) {
    InitControls();
    TForm1 form{L"2.06"};
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    // The hidden pages have no window yet, let alone controls.
    ASSERT_EQ(form.tab_repeteur->Handle(), nullptr);
    ASSERT_EQ(form.TabSheet1->Handle(), nullptr);
    EXPECT_EQ(form.id_display, nullptr);
    EXPECT_EQ(form.list_process, nullptr);
    const size_t atStart = Descendants(form.Handle()).size();

    const struct Case {
        int page;
        ui::TabSheet* sheet;
        size_t controls;
    } cases[] = {
        {1, form.tab_repeteur, 3},  // the channels, the check box, the button
        {2, form.TabSheet1, 5},     // the list, two labels, two buttons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        std::vector<HWND> seen;
        moved = &seen;
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMoves, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        form.PageControl1->PickPage(c.page);
        UnhookWindowsHookEx(hook);
        moved = nullptr;
        for (HWND hwnd : seen)
            ADD_FAILURE() << "control " << GetDlgCtrlID(hwnd) << " was moved after it was made";
        ASSERT_NE(c.sheet->Handle(), nullptr);
        EXPECT_TRUE(IsWindowVisible(c.sheet->Handle()));
        EXPECT_EQ(Descendants(c.sheet->Handle()).size(), c.controls);
    }
    ASSERT_NE(form.id_display, nullptr);
    EXPECT_EQ(SendMessageW(form.id_display->Handle(), LB_GETCOUNT, 0, 0), 10);
    ASSERT_NE(form.list_process, nullptr);

    // Shown again, a page makes nothing anew.
    std::vector<HWND> made = Descendants(form.Handle());
    EXPECT_EQ(made.size(), atStart + 2 + 8);  // two pages and their eight controls
    for (int page : {0, 1, 2, 0}) form.PageControl1->PickPage(page);
    std::vector<HWND> after = Descendants(form.Handle());
    std::sort(made.begin(), made.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, made);
}
