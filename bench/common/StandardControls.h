// The standard controls of Windows that Kalvane's main window shows when it opens, at the places
// and in the fonts of the main window at 96 dots per inch, and nothing of Kalvane's own (no
// panels, labels, logo or image buttons): the tab control with the list and check box of its
// first page, the log group with its text box and its two buttons. The hidden pages' controls are
// made when a page is first shown, which these floors never do. The paint benchmark's floor and
// the start-up benchmark's controls floor make them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>

namespace bench {

namespace standard_controls {

inline HFONT MakeFont(int weight) {
    LOGFONTW font{};
    font.lfHeight = -11;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(font.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&font);
}

inline HWND Make(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle,
                 RECT r, HFONT font) {
    HWND hwnd =
        CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right,
                        r.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return hwnd;
}

}  // namespace standard_controls

inline void MakeStandardControls(HWND window) {
    using standard_controls::Make;
    using standard_controls::MakeFont;
    static const HFONT normal = MakeFont(FW_NORMAL), bold = MakeFont(FW_BOLD);
    HWND tabs = Make(window, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                     {0, 49, 423, 122}, normal);
    const wchar_t* pages[] = {L"Mode standard", L"Mode avanc\u00e9", L"Outils"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(pages[i]);
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    RECT page{0, 0, 423, 122};
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    const DWORD list = WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    HWND technicians = Make(tabs, WC_LISTBOXW, L"", list | LBS_MULTICOLUMN | WS_HSCROLL,
                            WS_EX_CLIENTEDGE, {page.left, page.top, 354, 77}, normal);
    for (const wchar_t* name : {L"Technicien 1", L"Technicien 2", L"Technicien 3"})
        SendMessageW(technicians, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(technicians, LB_SETCURSEL, 0, 0);
    Make(tabs, WC_BUTTONW, L"Garder la connexion", BS_AUTOCHECKBOX | WS_TABSTOP, 0,
         {page.left, page.top + 77, 415, 17}, normal);

    HWND group =
        Make(window, WC_BUTTONW, L"Boite de dialogue",
             BS_GROUPBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, {0, 171, 423, 121}, normal);
    HWND memo = Make(
        group, WC_EDITW, L"",
        WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
        WS_EX_CLIENTEDGE, {2, 15, 419, 104}, normal);
    SetWindowTextW(memo, L"\r\nAdresse IP:127.0.0.1");
    Make(group, WC_BUTTONW, L"x", BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS, 0, {186, 4, 21, 13},
         bold);
    Make(group, WC_BUTTONW, L"S", BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS, 0,
         {394, -1, 21, 17}, bold);
}

}  // namespace bench
