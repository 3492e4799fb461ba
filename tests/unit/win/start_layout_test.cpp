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

// Made where it shows: centred on the rectangle that spans all monitors, as the system's
// virtual-screen metrics give it.
TEST(MainWindowStart, IsMadeCentredOnTheDesktop) {
    InitControls();
    TForm1 form{L"2.06"};
    RECT r;
    GetWindowRect(form.Handle(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_EQ(r.left,
              GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - w) / 2);
    EXPECT_EQ(r.top,
              GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - h) / 2);
}

// The band's labels are drawn by the band. Their windows, which only readers and other programs
// ask, are made when the window first shows, each with the text, place and visibility that its
// label has by then; the labels' state before the show is their own. So is the logo's window,
// which nothing draws nor clicks before then.
TEST(MainWindowStart, LabelAndLogoWindowsAreMadeAtTheFirstShowAsTheyAreThen) {
    InitControls();
    TForm1 form{L"2.06"};
    const std::vector<ui::Label*> band = {form.entref_lbl, form.Label3, form.Label2, form.etat_lbl,
                                          form.fin_key_lbl};
    for (ui::Label* label : band) EXPECT_EQ(label->Handle(), nullptr);
    EXPECT_EQ(form.Image1->Handle(), nullptr);
    // What the show handler and a session may change before the window is on the screen.
    form.entref_lbl->SetCaption(L"Code Client:4711");
    form.Label3->SetVisible(false);
    form.etat_lbl->SetCaption(L"Session avec \u00c9lodie");
    form.etat_lbl->SetVisible(true);
    const RECT widened = form.entref_lbl->Place();
    EXPECT_GT(widened.right - widened.left, 50);

    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    for (ui::Label* label : band) {
        SCOPED_TRACE(label->Id());
        const HWND hwnd = label->Handle();
        ASSERT_NE(hwnd, nullptr);
        wchar_t text[64] = {};
        GetWindowTextW(hwnd, text, 64);
        EXPECT_EQ(text, label->Text());
        EXPECT_EQ(IsWindowVisible(hwnd) != FALSE,
                  label != form.Label3 && label != form.fin_key_lbl);
        RECT r;
        GetWindowRect(hwnd, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_TRUE(EqualRect(&r, &label->Place()));
    }
    EXPECT_EQ(form.entref_lbl->Text(), L"Code Client:4711");
    ASSERT_NE(form.Image1->Handle(), nullptr);
    RECT logo;
    GetWindowRect(form.Image1->Handle(), &logo);
    MapWindowPoints(HWND_DESKTOP, form.Panel3->Handle(), reinterpret_cast<POINT*>(&logo), 2);
    EXPECT_EQ(logo.left, form.Scale(3));
    EXPECT_EQ(logo.top, form.Scale(4));
    EXPECT_EQ(logo.right - logo.left, form.Scale(148));
    EXPECT_EQ(logo.bottom - logo.top, form.Scale(40));

    // From then on the window follows its label, and a later show makes none anew.
    const HWND code = form.entref_lbl->Handle();
    form.entref_lbl->SetCaption(L"Code Client:42");
    wchar_t text[64] = {};
    GetWindowTextW(code, text, 64);
    EXPECT_STREQ(text, L"Code Client:42");
    ShowWindow(form.Handle(), SW_HIDE);
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(form.entref_lbl->Handle(), code);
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
