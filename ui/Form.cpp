// The top-level form: its messages, layout at the current DPI, fonts, timers and tooltips. Its
// keyboard is FormKeyboard.cpp.
#include "ui/Form.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/SystemLibrary.h"
#include "ui/Application.h"
#include "ui/Guard.h"

namespace ui {

namespace {

bool AdjustForDpi(RECT* r, DWORD style, DWORD exStyle, int dpi) {
    using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static Fn adjust = platform::LoadedFunction<Fn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjust) return adjust(r, style, FALSE, exStyle, dpi);
    return AdjustWindowRectEx(r, style, FALSE, exStyle);
}

// The rectangle that spans all monitors, asked once: each of the four virtual-screen metrics is
// a question of its own to the display configuration, where one enumeration of the monitors
// answers all four.
RECT VirtualScreen() {
    RECT all{};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, RECT* monitor, LPARAM param) WINAPI -> BOOL {
            auto* all = reinterpret_cast<RECT*>(param);
            UnionRect(all, all, monitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    if (IsRectEmpty(&all)) {
        all.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        all.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        all.right = all.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        all.bottom = all.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    return all;
}

// Every control below root, each before its own children.
void ForEachDescendant(Control& root, const std::function<void(Control&)>& visit) {
    for (Control* child : root.Children()) {
        visit(*child);
        ForEachDescendant(*child, visit);
    }
}

}  // namespace

int DpiOfWindow(HWND hwnd) {
    using Fn = UINT(WINAPI*)(HWND);
    static Fn forWindow = platform::LoadedFunction<Fn>(L"user32.dll", "GetDpiForWindow");
    if (forWindow && hwnd) {
        UINT dpi = forWindow(hwnd);
        if (dpi) return static_cast<int>(dpi);
    }
    const int dpi = GetDeviceCaps(platform::ClientDC(nullptr), LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

Form::Form(int designClientWidth, int designClientHeight)
    : Control(Placement{.bounds = {0, 0, designClientWidth, designClientHeight}}),
      designClientHeight_(designClientHeight) {
    designClientWidth_ = designClientWidth;
}

Form::~Form() {
    if (hwnd_ && IsWindow(hwnd_)) {
        // Messages that arrive while the window goes must not reach a destroyed form.
        Untie();
        DestroyWindow(hwnd_);
    }
}

void Form::CreateWindowHandle(const std::wstring& caption, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName();
    RegisterClassExW(&wc);
    // Made at its final size and place for the screen's resolution, so that it does not move
    // once made; it moves only when the monitor it lands on has another resolution.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, exStyle = WS_EX_CONTROLPARENT;
    dpi_ = DpiOfWindow(nullptr);
    const RECT place = CentredRect(style, exStyle);
    CreateWindowExW(exStyle, ClassName(), caption.c_str(), style, place.left, place.top,
                    place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                    wc.hInstance, this);
    SetMainWindowHandle(hwnd_);
    const int madeAt = dpi_;
    dpi_ = DpiOfWindow(hwnd_);
    MakeFonts();
    // Final size and place before any control exists, so that the controls are laid out once.
    if (dpi_ != madeAt) PlaceCentred();
}

void Form::MakeFonts() {
    LOGFONTW lf{};
    lf.lfHeight = -Scale(11);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"Tahoma");
    font_.Reset(CreateFontIndirectW(&lf));
    lf.lfWeight = FW_BOLD;
    boldFont_.Reset(CreateFontIndirectW(&lf));
}

void Form::ApplyFonts(Control* control) {
    const BOOL redraw = IsWindowVisible(hwnd_);
    ForEachDescendant(*control, [&](Control& c) {
        if (c.UsesFont()) c.GiveFont(Font(c.BoldFont()), redraw);
    });
}

void Form::Relayout() { LayOut(*this); }

void Form::LayOut(Control& container) {
    ApplyFonts(&container);
    LayoutChildren(&container);
}

void Form::LayoutChildren(Control* container) {
    if (container->DocksChildren()) {
        const RECT area = container->ChildArea();
        RECT client;
        GetClientRect(container->Handle(), &client);
        std::vector<DockedChild> docked;
        for (const Control* c : container->Children())
            docked.push_back({c->Alignment(), c->Design(), c->AnchoredRight()});
        const std::vector<Rect> places =
            DockChildren({{area.left, area.top, area.right, area.bottom},
                          client.right,
                          container->DesignClientWidth(),
                          dpi_},
                         docked);
        for (size_t i = 0; i < places.size(); ++i) {
            const Rect& r = places[i];
            container->Children()[i]->PlaceAt(RECT{r.left, r.top, r.right, r.bottom});
        }
    }
    for (Control* c : container->Children()) LayoutChildren(c);
}

void Form::AddTooltip(HWND tool, const std::wstring& text) {
    // Hints only show once the window is on the screen: the tooltip control, a window of its
    // own, is made then, and does not delay the start.
    // A later hint of the same tool replaces the earlier one.
    if (!tooltip_) {
        auto pending = std::find_if(pendingTips_.begin(), pendingTips_.end(),
                                    [&](const auto& tip) { return tip.first == tool; });
        if (pending != pendingTips_.end())
            pending->second = text;
        else
            pendingTips_.emplace_back(tool, text);
        return;
    }
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    TTTOOLINFOW known = info;  // no text buffer: the question writes none
    const bool exists =
        SendMessageW(tooltip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&known));
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(tooltip_, exists ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                 reinterpret_cast<LPARAM>(&info));
}

void Form::SetBusyCursor(HCURSOR cursor) {
    busyCursor_ = cursor;
    // The window under the mouse chooses its cursor again now.
    POINT at;
    if (!GetCursorPos(&at)) return;
    HWND under = WindowFromPoint(at);
    if (!under || (under != hwnd_ && !IsChild(hwnd_, under))) return;
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

Form::Timer* Form::AddTimer(UINT interval) {
    timers_.push_back(
        std::make_unique<Timer>(*this, static_cast<UINT>(timers_.size() + 1), interval));
    return timers_.back().get();
}

void Form::Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled)
        SetTimer(form_.Handle(), id_, interval_, nullptr);
    else
        KillTimer(form_.Handle(), id_);
}

void Form::Show() {
    // The show handler runs before the window is positioned and becomes visible.
    Guard(onShow);
    // Already centred and laid out when made: a change of the screen since then resizes it,
    // which lays it out again (OnSize).
    PlaceCentred();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    CreateTooltips();
}

void Form::CreateTooltips() {
    if (tooltip_) return;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    std::vector<std::pair<HWND, std::wstring>> pending;
    pending.swap(pendingTips_);
    for (const auto& [tool, text] : pending) AddTooltip(tool, text);
}

RECT Form::CentredRect(DWORD style, DWORD exStyle) const {
    RECT r{0, 0, Scale(designClientWidth_), Scale(designClientHeight_)};
    AdjustForDpi(&r, style, exStyle, dpi_);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centred on the desktop: the rectangle that spans all monitors.
    const RECT desktop = VirtualScreen();
    const int x = desktop.left + (desktop.right - desktop.left - w) / 2;
    const int y = desktop.top + (desktop.bottom - desktop.top - h) / 2;
    return RECT{x, y, x + w, y + h};
}

void Form::PlaceCentred() {
    const RECT place = CentredRect(static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                                   static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    RECT now;
    GetWindowRect(hwnd_, &now);
    if (EqualRect(&now, &place)) return;
    SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form::QueryClose() {
    bool canClose = true;
    bool failed = true;
    Guard([&] {
        if (onCloseQuery) onCloseQuery(canClose);
        failed = false;
    });
    return canClose && !failed;
}

void Form::CloseNow() {
    Guard(onClose);
    DestroyWindow(hwnd_);
}

LRESULT Form::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (msg) {
        case WM_SIZE:            return OnSize(static_cast<UINT>(wParam));
        case WM_WINDOWPOSCHANGED: return OnPositionChanged(*reinterpret_cast<const WINDOWPOS*>(lParam));
        case WM_DPICHANGED:      return OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        case WM_TIMER:           return OnTimer(wParam);
        case WM_ACTIVATE:        return OnActivate(LOWORD(wParam), HIWORD(wParam) != 0);
        case WM_CLOSE:           return OnCloseRequest();
        case WM_QUERYENDSESSION: return OnQueryEndSession();
        case WM_ENDSESSION:      return OnEndSession(wParam != 0);
        case WM_DESTROY:         return OnDestroy();
    }
    // clang-format on
    return Control::Dispatch(msg, wParam, lParam);
}

LRESULT Form::OnSize(UINT sizing) {
    if (sizing != SIZE_MINIMIZED) LayoutChildren(this);
    return 0;
}

LRESULT Form::OnPositionChanged(const WINDOWPOS& position) {
    // The window is on the screen from here on, before its first paint: the windows that only
    // readers and other programs ask are made now, at their controls' places and states.
    if (!shownOnce_ && (position.flags & SWP_SHOWWINDOW)) {
        shownOnce_ = true;
        ForEachDescendant(*this, [](Control& c) { c.MakePutOffWindow(); });
    }
    // The default processing sends WM_SIZE and WM_MOVE.
    return Default();
}

LRESULT Form::OnDpiChanged(int newDpi, const RECT& suggested) {
    const int oldDpi = dpi_;
    dpi_ = newDpi;
    MakeFonts();
    ForEachDescendant(*this, [&](Control& c) { c.ChangeScale(dpi_, oldDpi); });
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Relayout();
    return 0;
}

LRESULT Form::OnChildCommand(HWND child, int code) {
    if (Control* c = ControlOf(child)) Guard([&] { c->OnCommand(code); });
    return 0;
}

LRESULT Form::OnChildNotify(NMHDR* header) {
    LRESULT result = 0;
    if (Control* c = ControlOf(header->hwndFrom)) Guard([&] { result = c->OnNotify(header); });
    return result;
}

// Asked by the system's controls that draw on their parent's background: check boxes, group
// boxes, read-only text boxes (static colours) and push buttons. Labels draw nothing of their own
// (their container draws them) and never ask.
LRESULT Form::OnChildColor(HDC dc, HWND childWindow) {
    Control* child = ControlOf(childWindow);
    if (child && child->Parent()) {
        if (HBRUSH brush = child->Parent()->OnColorStatic(dc, child))
            return reinterpret_cast<LRESULT>(brush);
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT Form::OnTimer(UINT_PTR id) {
    if (id >= 1 && id <= timers_.size()) {
        Timer& timer = *timers_[id - 1];
        if (timer.Enabled()) Guard(timer.onTimer);
    }
    return 0;
}

LRESULT Form::OnActivate(int state, bool minimized) {
    if (state == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) savedFocus_ = focus;
    } else if (!minimized) {
        RestoreFocus();
    }
    return 0;
}

LRESULT Form::OnNextDlgCtl(HWND control, bool backward) {
    // Asked by a child (through its container) as in a dialog: the control itself, or the
    // direction.
    if (control)
        FocusByKeyboard(control);
    else
        FocusNextControl(backward);
    return 0;
}

LRESULT Form::OnCloseRequest() {
    if (QueryClose()) CloseNow();
    return 0;
}

LRESULT Form::OnSetCursor(int hitTest) {
    // Controls ask their parent first (DefWindowProc), and their parents ask the form.
    if (busyCursor_ && hitTest == HTCLIENT) {
        SetCursor(busyCursor_);
        return TRUE;
    }
    return Default();
}

LRESULT Form::OnQueryEndSession() {
    // Windows asks whether the user may be logged off: the same question as a close.
    return QueryClose() ? TRUE : FALSE;
}

LRESULT Form::OnEndSession(bool ending) {
    if (ending) CloseNow();
    return 0;
}

LRESULT Form::OnDestroy() {
    PostQuitMessage(0);
    return 0;
}

}  // namespace ui
