// The top-level form: window procedure, layout at the current DPI, fonts, timers, tooltips and
// its keyboard (tab order, Enter on buttons).
#include "ui/Form.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/SystemLibrary.h"
#include "ui/Application.h"
#include "ui/Containers.h"
#include "ui/Guard.h"

namespace ui {

namespace {

bool AdjustForDpi(RECT* r, DWORD style, DWORD exStyle, int dpi) {
    using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static Fn adjust = platform::LoadedFunction<Fn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjust) return adjust(r, style, FALSE, exStyle, dpi);
    return AdjustWindowRectEx(r, style, FALSE, exStyle);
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
        BindControl(hwnd_, nullptr);
        DestroyWindow(hwnd_);
    }
}

void Form::CreateWindowHandle(const std::wstring& caption, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName();
    RegisterClassExW(&wc);
    CreateWindowExW(WS_EX_CONTROLPARENT, ClassName(), caption.c_str(),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, wc.hInstance, this);
    SetMainWindowHandle(hwnd_);
    dpi_ = DpiOfWindow(hwnd_);
    MakeFonts();
    // Final size and place before any control exists, so that the controls are laid out once.
    PlaceCentred();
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
    for (Control* child : control->Children()) {
        if (child->UsesFont()) {
            HFONT font = Font(child->BoldFont());
            if (reinterpret_cast<HFONT>(SendMessageW(child->Handle(), WM_GETFONT, 0, 0)) != font)
                SendMessageW(child->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
        }
        ApplyFonts(child);
    }
}

void Form::Relayout() {
    ApplyFonts(this);
    LayoutChildren(this);
}

void Form::LayoutChildren(Control* container) {
    // Pages are placed by their page control, not by docking.
    if (!dynamic_cast<PageControl*>(container)) {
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
    PlaceCentred();
    Relayout();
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

void Form::PlaceCentred() {
    RECT r{0, 0, Scale(designClientWidth_), Scale(designClientHeight_)};
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    AdjustForDpi(&r, style, exStyle, dpi_);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Centred on the desktop: the rectangle that spans all monitors.
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - w) / 2;
    int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - h) / 2;
    RECT now;
    GetWindowRect(hwnd_, &now);
    if (now.left == x && now.top == y && now.right - now.left == w && now.bottom - now.top == h)
        return;
    SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form::HandleKeyboard(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !msg.hwnd) return false;
    auto* form = dynamic_cast<Form*>(ControlOf(GetAncestor(msg.hwnd, GA_ROOT)));
    return form && form->OnKeyDown(msg);
}

bool Form::OnKeyDown(const MSG& msg) {
    const bool withAlt = GetKeyState(VK_MENU) < 0;
    const bool withControl = GetKeyState(VK_CONTROL) < 0;
    switch (msg.wParam) {
        case VK_TAB:
            if (withAlt) return false;
            ShowKeyboardCues();
            if (withControl)
                PickNextPage(GetKeyState(VK_SHIFT) < 0);
            else
                FocusNextControl(GetKeyState(VK_SHIFT) < 0);
            return true;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // The control itself answers the arrows; the focus it moves is shown from now on.
            ShowKeyboardCues();
            return false;
        case VK_ESCAPE:
            // A dialog's Escape closes it, and a multi-line text box asks its parent to close:
            // in this window Escape closes nothing, it only stops what the window is doing.
            if (onEscape) Guard(onEscape);
            return true;
        case VK_RETURN: {
            if (withAlt || withControl) return false;
            const LRESULT code = SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0);
            if (!(code & DLGC_BUTTON)) return false;
            // Held down, the key repeats: one click per press.
            const bool repeated = (msg.lParam & (1L << 30)) != 0;
            if (!repeated) SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
            return true;
        }
        default:
            return false;
    }
}

void Form::ShowKeyboardCues() {
    // As a dialog does once the keyboard is used: focus rectangles and access keys are drawn.
    if (SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & (UISF_HIDEFOCUS | UISF_HIDEACCEL))
        SendMessageW(hwnd_, WM_CHANGEUISTATE,
                     MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

void Form::PickNextPage(bool backward) {
    // The page control that holds the focus, else the window's first.
    HWND focus = GetFocus();
    PageControl* pages = nullptr;
    for (HWND w = focus; w && w != hwnd_ && !pages; w = GetParent(w))
        pages = dynamic_cast<PageControl*>(ControlOf(w));
    std::function<PageControl*(const Control*)> first = [&](const Control* container) {
        for (const Control* child : container->Children()) {
            if (auto* found = dynamic_cast<PageControl*>(const_cast<Control*>(child))) return found;
            if (PageControl* inside = first(child)) return inside;
        }
        return static_cast<PageControl*>(nullptr);
    };
    if (!pages) pages = first(this);
    if (!pages) return;
    const bool focusOnPage = focus && focus != pages->Handle() && IsChild(pages->Handle(), focus);
    pages->PickNextPage(backward);
    // A control of the page just hidden keeps no focus: the tabs take it, as after a click.
    if (focusOnPage && !IsWindowVisible(focus)) SetFocus(pages->Handle());
}

std::vector<HWND> Form::TabStops() const {
    std::vector<HWND> stops;
    std::function<void(const Control*)> visit = [&](const Control* container) {
        for (bool last : {false, true}) {
            for (const Control* child : container->Children()) {
                HWND hwnd = child->Handle();
                if (child->KeyboardOrderLast() != last) continue;
                if (!hwnd || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) continue;
                if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP) stops.push_back(hwnd);
                visit(child);
            }
        }
    };
    visit(this);
    return stops;
}

void Form::FocusNextControl(bool backward) {
    const std::vector<HWND> stops = TabStops();
    if (stops.empty()) return;
    // The tab stop that holds the focus, itself or through a window inside it.
    HWND focus = GetFocus();
    auto at = stops.end();
    for (HWND w = focus; w && w != hwnd_ && at == stops.end(); w = GetParent(w))
        at = std::find(stops.begin(), stops.end(), w);
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t next;
    if (at == stops.end())
        next = backward ? count - 1 : 0;
    else
        next = ((at - stops.begin()) + (backward ? count - 1 : 1)) % count;
    FocusByKeyboard(stops[static_cast<size_t>(next)]);
}

void Form::FocusByKeyboard(HWND control) {
    SetFocus(control);
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
        // Not the dialog's select-all: the next key typed would replace the whole text.
        const int end = GetWindowTextLengthW(control);
        SendMessageW(control, EM_SETSEL, end, end);
        SendMessageW(control, EM_SCROLLCARET, 0, 0);
    }
}

void Form::RestoreFocus() {
    if (savedFocus_ && IsWindow(savedFocus_) && IsChild(hwnd_, savedFocus_) &&
        IsWindowVisible(savedFocus_) && IsWindowEnabled(savedFocus_)) {
        SetFocus(savedFocus_);
        return;
    }
    const std::vector<HWND> stops = TabStops();
    SetFocus(stops.empty() ? hwnd_ : stops.front());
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

LRESULT CALLBACK Form::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        BindControl(hwnd, self);
    }
    auto* self = static_cast<Form*>(ControlOf(hwnd));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->HandleMessage(msg, wParam, lParam);
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (msg) {
        case WM_SIZE:             return OnSize(wParam);
        case WM_DPICHANGED:       return OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        case WM_COMMAND:          return OnChildCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        case WM_NOTIFY:           return OnChildNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:      return OnChildColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_TIMER:            return OnTimer(wParam);
        case WM_ACTIVATE:         return OnActivate(LOWORD(wParam), HIWORD(wParam) != 0);
        case WM_NEXTDLGCTL:       return OnNextDlgCtl(wParam, LOWORD(lParam) != 0);
        case WM_CLOSE:            return OnCloseRequest();
        case WM_SETCURSOR:        return OnSetCursor(wParam, lParam);
        case WM_QUERYENDSESSION:  return OnQueryEndSession();
        case WM_ENDSESSION:       return OnEndSession(wParam != 0);
        case WM_DESTROY:          return OnDestroy();
    }
    // clang-format on
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT Form::OnSize(WPARAM sizing) {
    if (sizing != SIZE_MINIMIZED) LayoutChildren(this);
    return 0;
}

LRESULT Form::OnDpiChanged(int newDpi, const RECT& suggested) {
    const int oldDpi = dpi_;
    dpi_ = newDpi;
    MakeFonts();
    std::function<void(Control*)> rescale = [&](Control* c) {
        for (Control* child : c->Children()) {
            child->ChangeScale(dpi_, oldDpi);
            rescale(child);
        }
    };
    rescale(this);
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

LRESULT Form::OnTimer(WPARAM id) {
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

LRESULT Form::OnNextDlgCtl(WPARAM control, bool isHandle) {
    // Asked by a child (through its container) as in a dialog: the control itself, or the
    // direction (non-zero: backwards).
    if (isHandle)
        FocusByKeyboard(reinterpret_cast<HWND>(control));
    else
        FocusNextControl(control != 0);
    return 0;
}

LRESULT Form::OnCloseRequest() {
    if (QueryClose()) CloseNow();
    return 0;
}

LRESULT Form::OnSetCursor(WPARAM wParam, LPARAM lParam) {
    // Controls ask their parent first (DefWindowProc), and their parents ask the form.
    if (busyCursor_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(busyCursor_);
        return TRUE;
    }
    return DefWindowProcW(hwnd_, WM_SETCURSOR, wParam, lParam);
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
