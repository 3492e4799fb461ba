// A control's window: its class, its creation and its tie to the control, and the one window
// procedure of every control, which hands each message of a control's window, of our own
// classes or of the system's (subclassed), decoded, to the handler named after it (Control.h).
#include <windows.h>
// commctrl.h and windowsx.h need the types of windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

namespace {

// The message being handled on this thread, the innermost one first, for Default and
// ForChildren. Kept on the stack rather than in the control, which a handler may destroy.
struct Handled {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // Picks the way to the default processing in DefaultOf: DefSubclassProc for a system window
    // that was subclassed, DefWindowProcW for a window of our own classes.
    bool subclassed;
    // The message whose handler was running when this one arrived, or null for the outermost.
    // Handlers nest, because a call that moves or changes a window sends further messages before
    // it returns.
    const Handled* outer;
};

// Points into the stack frame of a window procedure, so it is valid only while that procedure
// runs; null when no message is being handled.
thread_local const Handled* current = nullptr;

// Makes a message the current one for the length of a scope. If a handler for message A sends B,
// current is B until B's procedure returns and then A again, so a Default() that A's handler calls
// afterwards still passes on A.
class Handling {
  public:
    // message_ takes the old value of current as its outer before the body replaces it; the
    // destructor depends on that order.
    Handling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool subclassed)
        : message_{hwnd, msg, wParam, lParam, subclassed, current} {
        current = &message_;
    }
    ~Handling() { current = message_.outer; }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

  private:
    Handled message_;
};

// A subclass is named by its procedure and this number.
constexpr UINT_PTR kDispatchSubclass = 1;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The question that a window is asked for the control behind it: our procedures answer with the
// control they hold, any other window with 0, DefWindowProc's answer to a message it does not
// know.
UINT WhichControlMessage() {
    static const UINT message = RegisterWindowMessageW(L"Kalvane.WhichControl");
    return message;
}

}  // namespace

Control* ControlOf(HWND hwnd) {
    // A window of this thread only: a question sent to another thread would wait for it.
    if (!hwnd || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return nullptr;
    return reinterpret_cast<Control*>(SendMessageW(hwnd, WhichControlMessage(), 0, 0));
}

KeyStroke KeyStrokeOf(WPARAM wParam, LPARAM lParam) {
    // Bit 30 of the flags: the key was down already.
    return {static_cast<UINT>(wParam), (lParam & (1L << 30)) != 0};
}

namespace {

// The window classes of our own controls registered so far, by name.
std::vector<std::wstring>& OurClasses() {
    static std::vector<std::wstring> classes;
    return classes;
}

}  // namespace

void Control::RegisterClassOnce(const wchar_t* className, UINT style, HCURSOR cursor) {
    if (IsOurClass(className)) return;
    OurClasses().emplace_back(className);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = Instance();
    wc.hCursor = cursor;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

void Control::Create(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                     bool shown) {
    const bool ours = IsOurClass(className);
    const RECT place = PlaceAtCreation(text);
    if (shown) style |= WS_VISIBLE;
    hwnd_ = CreateWindowExW(exStyle, className, text, WS_CHILD | style, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, ParentHandle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), Instance(),
                            ours ? this : nullptr);
    if (hwnd_ && !ours)
        SetWindowSubclass(hwnd_, SubclassProc, kDispatchSubclass,
                          reinterpret_cast<DWORD_PTR>(this));
    placed_ = hwnd_ != nullptr;
    placedAt_ = place;
    // In its font from the start: a tab control's row, a label's width and a list's rows are
    // measured in it, so nothing is measured twice.
    if (HFONT font = usesFont_ ? Host().Font(bold_) : nullptr) GiveFont(font, false);
}

void Control::GiveFont(HFONT font, bool redraw) {
    if (!hwnd_ || !font || font == givenFont_) return;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    givenFont_ = font;
}

LRESULT CALLBACK Control::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        // The control given as the creation parameter holds the window from its creation on.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (auto* self = static_cast<Control*>(create->lpCreateParams)) {
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    auto* self = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WhichControlMessage()) return reinterpret_cast<LRESULT>(self);
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const Handling handling(hwnd, msg, wParam, lParam, false);
    return self->Dispatch(msg, wParam, lParam);
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR control) {
    auto* self = reinterpret_cast<Control*>(control);
    if (msg == WhichControlMessage()) return reinterpret_cast<LRESULT>(self);
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, SubclassProc, kDispatchSubclass);
    const Handling handling(hwnd, msg, wParam, lParam, true);
    return self->Dispatch(msg, wParam, lParam);
}

Control::~Control() { Untie(); }

void Control::Untie() {
    if (!hwnd_ || ControlOf(hwnd_) != this) return;
    // Subclassed, or else of our own class.
    if (!RemoveWindowSubclass(hwnd_, SubclassProc, kDispatchSubclass))
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

bool Control::IsOurClass(const wchar_t* className) {
    const auto& ours = OurClasses();
    return std::find(ours.begin(), ours.end(), className) != ours.end();
}

LRESULT Control::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const auto dc = reinterpret_cast<HDC>(wParam);
    // clang-format off
    switch (msg) {
        case WM_PAINT:           return OnPaint();
        case WM_ERASEBKGND:      return OnEraseBackground(dc);
        case WM_NCHITTEST:       return OnHitTest();
        case WM_SETCURSOR:       return OnSetCursor(LOWORD(lParam));
        case WM_MOUSEMOVE:       return OnMouseMove(at);
        case WM_MOUSELEAVE:      return OnLeave();
        case WM_LBUTTONDOWN:     return OnLeftButtonDown(at, false);
        case WM_LBUTTONDBLCLK:   return OnLeftButtonDown(at, true);
        case WM_LBUTTONUP:       return OnLeftButtonUp(at);
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:     return OnOtherButton(true);
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:       return OnOtherButton(false);
        case WM_KEYDOWN:         return OnKeyDown(KeyStrokeOf(wParam, lParam));
        case WM_KEYUP:           return OnKeyUp(KeyStrokeOf(wParam, lParam));
        case WM_GETDLGCODE:      return OnGetDlgCode();
        case WM_SETFOCUS:        return OnFocusChange(true);
        case WM_KILLFOCUS:       return OnFocusChange(false);
        case WM_UPDATEUISTATE:   return OnUpdateUiState();
        case WM_SETFONT:         return OnSetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        case WM_GETFONT:         return OnGetFont();
        case WM_SETTEXT:         return OnSetText(reinterpret_cast<const wchar_t*>(lParam));
        case BM_CLICK:           return OnButtonClick();
        case WM_GETOBJECT:       return OnGetObject(wParam, lParam);
        case WM_COMMAND:         return OnChildCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        case WM_NOTIFY:          return OnChildNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:     return OnChildColor(dc, reinterpret_cast<HWND>(lParam));
        case WM_NEXTDLGCTL:      return LOWORD(lParam) ? OnNextDlgCtl(reinterpret_cast<HWND>(wParam), false)
                                                       : OnNextDlgCtl(nullptr, wParam != 0);
        // Children's questions that no handler of ours answers: the form's default answers.
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLOREDIT:
        case WM_DRAWITEM:
        case DM_GETDEFID:        return ForChildren();
        // A child asks its parent to close as it would ask a dialog (a multi-line text box on
        // Escape): a part of the form never closes, only the form does (Form::Dispatch).
        case WM_CLOSE:           return 0;
    }
    // clang-format on
    return Default();
}

LRESULT Control::OnGetObject(WPARAM flags, LPARAM objectId) {
    // A control with its own accessible text answers the readers' question for its object.
    if (answersReaders_) {
        const AccessibleSourceOf sourceOf = [](HWND hwnd) -> AccessibleSource* {
            return ControlOf(hwnd);
        };
        if (const LRESULT answer = AnswerGetObject(hwnd_, flags, objectId, sourceOf)) return answer;
    }
    return Default();
}

// Repeats the message with its original parameters; a handler that wants to change them calls
// DefaultOf. Outside a message it does nothing and returns 0.
LRESULT Control::Default() {
    return current ? DefaultOf(current->msg, current->wParam, current->lParam) : 0;
}

LRESULT Control::DefaultOf(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!current) return 0;
    // Uses the window kept in current, not a control's hwnd_, so it works even after the handler
    // has destroyed the control.
    return current->subclassed ? DefSubclassProc(current->hwnd, msg, wParam, lParam)
                               : DefWindowProcW(current->hwnd, msg, wParam, lParam);
}

LRESULT Control::ForChildren() {
    if (!passesChildrenToForm_ || !current) return Default();
    const HWND form = GetAncestor(hwnd_, GA_ROOT);
    // Without this test a control that is itself the top-level window would send the message to
    // itself without end.
    if (!form || form == hwnd_) return Default();
    // Sent, not posted, because the child waits for the answer, such as the brush for
    // WM_CTLCOLORSTATIC. It goes straight to the top-level window, past any containers between.
    return SendMessageW(form, current->msg, current->wParam, current->lParam);
}

}  // namespace ui
