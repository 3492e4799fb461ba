// The image button's mouse and keyboard: hot under the pointer, pressed while the left button or
// Space is held, a click on release over it (or by Enter or a reader), and the cursor it shows.
#include "controls/ImgButton.h"

#include "ui/Guard.h"

imgbtn::State TImgBtn::RestingState() const {
    return tracking_ ? imgbtn::State::Hot : imgbtn::State::Normal;
}

LRESULT TImgBtn::OnSetCursor(int hitTest) {
    if (hitTest != HTCLIENT || !cursor_) return Default();
    ::SetCursor(cursor_);
    return TRUE;
}

LRESULT TImgBtn::OnMouseMove(POINT) {
    if (!tracking_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd_, 0};
        tracking_ = TrackMouseEvent(&tme) != FALSE;
        MouseCrossed(true);
    }
    return 0;
}

LRESULT TImgBtn::OnLeave() {
    tracking_ = false;
    MouseCrossed(false);
    return 0;
}

LRESULT TImgBtn::OnLeftButtonDown(POINT, bool doubleClick) {
    SetCapture(hwnd_);
    // The second press of a double click shows the pressed frame but fires no click.
    clickPending_ = !doubleClick;
    MouseDown(true);
    return 0;
}

LRESULT TImgBtn::OnLeftButtonUp(POINT at) {
    HWND hwnd = hwnd_;
    if (GetCapture() == hwnd) ReleaseCapture();
    RECT r;
    GetClientRect(hwnd, &r);
    bool click = clickPending_ && PtInRect(&r, at);
    clickPending_ = false;
    // The click runs while the pressed frame is still on the screen; it may destroy the button.
    if (click && onClick) ui::Guard(onClick);
    if (IsWindow(hwnd)) MouseUp(true);
    return 0;
}

LRESULT TImgBtn::OnOtherButton(bool down) {
    if (down)
        MouseDown(false);
    else
        MouseUp(false);
    return 0;
}

LRESULT TImgBtn::OnKeyDown(ui::KeyStroke stroke) {
    if (stroke.key != VK_SPACE) return Default();
    // Space as on a push button: pressed while held, a click when released.
    if (!stroke.repeated && Enabled()) {
        spaceDown_ = true;
        ImgValeur = imgbtn::State::Pressed;
        PaintNow();
    }
    return 0;
}

LRESULT TImgBtn::OnKeyUp(ui::KeyStroke stroke) {
    if (stroke.key != VK_SPACE) return Default();
    if (spaceDown_) {
        spaceDown_ = false;
        ClickByKey();
    }
    return 0;
}

LRESULT TImgBtn::OnButtonClick() {
    ClickByKey();
    return 0;
}

LRESULT TImgBtn::OnFocusChange(bool gained) {
    if (!gained && spaceDown_) {
        // Space let go elsewhere clicks nothing.
        spaceDown_ = false;
        ImgValeur = RestingState();
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
    return 0;
}

void TImgBtn::MouseDown(bool leftButton) {
    ImgValeur = imgbtn::AfterMouseDown(ImgValeur, leftButton);
    if (leftButton) PaintNow();
}

void TImgBtn::MouseUp(bool leftButton) {
    ImgValeur = imgbtn::AfterMouseUp(leftButton, mouseInside_);
    PaintNow();
}

void TImgBtn::MouseCrossed(bool entered) {
    if (!Enabled()) return;
    mouseInside_ = entered;
    ImgValeur = entered ? imgbtn::State::Hot : imgbtn::State::Normal;
    PaintNow();
    InvalidateRect(hwnd_, nullptr, FALSE);
    ui::Guard(entered ? OnMouseEnter : OnMouseLeave);
}

void TImgBtn::ClickByKey() {
    if (!Enabled() || !IsWindowVisible(hwnd_)) return;
    HWND hwnd = hwnd_;
    ImgValeur = imgbtn::State::Pressed;
    PaintNow();
    // The handler may destroy the button.
    if (onClick) ui::Guard(onClick);
    if (!IsWindow(hwnd)) return;
    ImgValeur = RestingState();
    PaintNow();
}
