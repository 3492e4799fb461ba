// TImgBtn over its own window class: painting from the glyph strip, mouse states, click.
#include "controls/ImgButton.h"

#include "app/ControlIds.h"
#include "ui/Form.h"

namespace {

// Shared by all image buttons, as in the button's unit: frame size and whether the pointer
// is inside an enabled image button.
int GlyphFrameHeight = 0;
int GlyphFrameWidth = 0;
bool MouseInside = false;

// A memory device context with one bitmap selected, restored on every path.
class MemoryDc {
public:
    MemoryDc(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)), old_(SelectObject(dc_, bitmap)) {}
    ~MemoryDc() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

HBITMAP NewBitmap(int w, int h) {
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w > 0 ? w : 1, h > 0 ? h : 1);
    ReleaseDC(nullptr, screen);
    return b;
}

}  // namespace

int Bitmap::Width() const {
    BITMAP bm{};
    return handle_ && GetObjectW(handle_, sizeof(bm), &bm) ? bm.bmWidth : 0;
}

int Bitmap::Height() const {
    BITMAP bm{};
    return handle_ && GetObjectW(handle_, sizeof(bm), &bm) ? bm.bmHeight : 0;
}

TImgBtn::TImgBtn(ui::Control* parent, ui::Bounds b, int id) : ui::Control(parent, b, id) {
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), KALVANE_IMGBTN_CLASS, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;  // a quick second press arrives as a double click
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = KALVANE_IMGBTN_CLASS;
        RegisterClassExW(&wc);
    }
    design.width = 25;
    design.height = 25;
    GlyphFrameHeight = 25;
    GlyphFrameWidth = 25;
    Create(KALVANE_IMGBTN_CLASS, L"", WS_CLIPSIBLINGS);
    usesFont = false;
    scaleFactor_ = static_cast<float>(Owner().Dpi()) / 96.0f;
}

void TImgBtn::SetGlyph(HBITMAP strip) {
    BITMAP bm{};
    GetObjectW(strip, sizeof(bm), &bm);
    HBITMAP copy = NewBitmap(bm.bmWidth, bm.bmHeight);
    {
        HDC screen = GetDC(nullptr);
        MemoryDc from(screen, strip), to(screen, copy);
        BitBlt(to.Get(), 0, 0, bm.bmWidth, bm.bmHeight, from.Get(), 0, 0, SRCCOPY);
        ReleaseDC(nullptr, screen);
    }
    GlyphImg.Reset(copy);
    ApplyGlyph();
}

void TImgBtn::ApplyGlyph() {
    GlyphFrameHeight = imgbtn::FrameHeight(GlyphImg.Height());
    GlyphFrameWidth = GlyphImg.Width();
    if (GlyphImg.Get()) {
        HDC screen = GetDC(nullptr);
        MemoryDc glyph(screen, GlyphImg.Get());
        FColor = GetPixel(glyph.Get(), 0, 0);
        ReleaseDC(nullptr, screen);
    }
    BuildFrames();
}

void TImgBtn::BuildFrames() {
    const int w = GlyphFrameWidth, h = GlyphFrameHeight;
    Bitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < 4; ++i) {
        frames[i]->Reset(NewBitmap(w, h));
        if (!GlyphImg.Get()) continue;
        MemoryDc from(screen, GlyphImg.Get()), to(screen, frames[i]->Get());
        BitBlt(to.Get(), 0, 0, w, h, from.Get(), 0, i * h, SRCCOPY);
    }
    ReleaseDC(nullptr, screen);
    // The control always takes one frame's size times its scale factor.
    int height = imgbtn::ScaledSize(h, scaleFactor_);
    int width = imgbtn::ScaledSize(w, scaleFactor_);
    RECT r;
    GetWindowRect(hwnd_, &r);
    if (r.right - r.left != width || r.bottom - r.top != height)
        SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TImgBtn::SetTransparentColor(COLORREF color) {
    FColor = color;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::SetTransparent(bool transparent) {
    FTransparent = transparent;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::SetEnabled(bool enabled) {
    EnableWindow(hwnd_, enabled);
    ImgValeur = imgbtn::kNormal;
    PaintNow();
}

void TImgBtn::SetHint(const std::wstring& hint) {
    SetText(hint);
    Owner().AddTooltip(hwnd_, hint);
}

void TImgBtn::PlaceAt(const RECT& r) {
    SetWindowPos(hwnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    BuildFrames();
}

void TImgBtn::ChangeScale(int newDpi, int oldDpi) {
    scaleFactor_ = scaleFactor_ * static_cast<float>(newDpi) / static_cast<float>(oldDpi);
    BuildFrames();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::Paint(HDC dc) {
    if (!UpImg.Get()) return;
    // Every paint derives frame size, control size, colour and frames from the strip anew.
    ApplyGlyph();
    const bool enabled = Enabled();
    const Bitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    const Bitmap& frame = *frames[static_cast<int>(imgbtn::FrameToShow(enabled, ImgValeur))];
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = GlyphFrameWidth, h = GlyphFrameHeight;
    // Enabled frames fill the button, scaled; the disabled frame keeps its own size.
    const int dw = enabled ? client.right : w, dh = enabled ? client.bottom : h;
    MemoryDc source(dc, frame.Get());
    if (FTransparent) {
        TransparentBlt(dc, 0, 0, dw, dh, source.Get(), 0, 0, w, h, FColor);
    } else {
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, dw, dh, source.Get(), 0, 0, w, h, SRCCOPY);
    }
    if (handshake_.Painted(enabled)) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::PaintNow() {
    // Straight onto the window, outside the regular paint cycle.
    HDC dc = GetDC(hwnd_);
    Paint(dc);
    ReleaseDC(hwnd_, dc);
}

void TImgBtn::MouseDown(bool leftButton) {
    int next = imgbtn::AfterMouseDown(ImgValeur, leftButton);
    if (leftButton) {
        ImgValeur = next;
        PaintNow();
    }
}

void TImgBtn::MouseUp(bool leftButton) {
    ImgValeur = imgbtn::AfterMouseUp(leftButton, MouseInside);
    PaintNow();
}

void TImgBtn::MouseEntered() {
    if (!Enabled()) return;
    MouseInside = true;
    ImgValeur = imgbtn::kHot;
    PaintNow();
    InvalidateRect(hwnd_, nullptr, FALSE);
    if (OnMouseEnter) OnMouseEnter();
}

void TImgBtn::MouseLeft() {
    if (!Enabled()) return;
    MouseInside = false;
    ImgValeur = imgbtn::kNormal;
    PaintNow();
    InvalidateRect(hwnd_, nullptr, FALSE);
    if (OnMouseLeave) OnMouseLeave();
}

LRESULT CALLBACK TImgBtn::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<TImgBtn*>(ui::ControlOf(hwnd));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: {
            // Regular repaints are double-buffered so that the button does not flicker.
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HBITMAP buffer = CreateCompatibleBitmap(dc, r.right > 0 ? r.right : 1, r.bottom > 0 ? r.bottom : 1);
            {
                MemoryDc back(dc, buffer);
                FillRect(back.Get(), &r, GetSysColorBrush(COLOR_BTNFACE));
                self->Paint(back.Get());
                BitBlt(dc, 0, 0, r.right, r.bottom, back.Get(), 0, 0, SRCCOPY);
            }
            DeleteObject(buffer);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && self->cursor_) {
                ::SetCursor(self->cursor_);
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (!self->tracking_) {
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
                self->tracking_ = TrackMouseEvent(&tme) != FALSE;
                self->MouseEntered();
            }
            return 0;
        case WM_MOUSELEAVE:
            self->tracking_ = false;
            self->MouseLeft();
            return 0;
        case WM_LBUTTONDOWN:
            SetCapture(hwnd);
            self->clickPending_ = true;
            self->MouseDown(true);
            return 0;
        case WM_LBUTTONDBLCLK:
            // The second press of a double click shows the pressed frame but fires no click.
            SetCapture(hwnd);
            self->clickPending_ = false;
            self->MouseDown(true);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            self->MouseDown(false);
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() == hwnd) ReleaseCapture();
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT r;
            GetClientRect(hwnd, &r);
            bool click = self->clickPending_ && PtInRect(&r, pt);
            self->clickPending_ = false;
            // The click runs while the pressed frame is still on the screen.
            if (click && self->onClick) ui::Form::Guard(self->onClick);
            if (IsWindow(hwnd)) self->MouseUp(true);
            return 0;
        }
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            self->MouseUp(false);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
