// The window's keyboard, as a dialog's but closing nothing: Tab and Shift+Tab through the tab
// stops, Ctrl+Tab through the pages, Enter on buttons, Escape swallowed, and the focus given
// back when the window is activated again.
#include <algorithm>
#include <functional>

#include "ui/Form.h"
#include "ui/Guard.h"

namespace ui {

bool Form::HandleKeyboard(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !msg.hwnd) return false;
    auto* form = dynamic_cast<Form*>(ControlOf(GetAncestor(msg.hwnd, GA_ROOT)));
    return form && form->HandleKey(msg.hwnd, KeyStrokeOf(msg.wParam, msg.lParam));
}

bool Form::HandleKey(HWND target, KeyStroke stroke) {
    const bool withAlt = GetKeyState(VK_MENU) < 0;
    const bool withControl = GetKeyState(VK_CONTROL) < 0;
    switch (stroke.key) {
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
            const LRESULT code = SendMessageW(target, WM_GETDLGCODE, 0, 0);
            if (!(code & DLGC_BUTTON)) return false;
            // Held down, the key repeats: one click per press.
            if (!stroke.repeated) SendMessageW(target, BM_CLICK, 0, 0);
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
    // The control with pages that holds the focus, else the window's first.
    for (HWND w = GetFocus(); w && w != hwnd_; w = GetParent(w)) {
        Control* control = ControlOf(w);
        if (control && control->TurnPage(backward)) return;
    }
    std::function<bool(Control*)> first = [&](Control* container) {
        for (Control* child : container->Children())
            if (child->TurnPage(backward) || first(child)) return true;
        return false;
    };
    first(this);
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

}  // namespace ui
