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

// Frames and buffers are 32-bit device-independent bitmaps: any memory context takes them,
// whatever the display's colour depth, and making one needs no trip to the display driver.
HBITMAP NewFrameBitmap(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w > 0 ? w : 1;
    info.bmiHeader.biHeight = -(h > 0 ? h : 1);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The bitmap's size; none has size 0 by 0.
SIZE SizeOf(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

}  // namespace

// One cutting of bitmaps from a source: the copies go through two memory contexts taken once.
class TImgBtn::Cutting {
public:
    explicit Cutting(HBITMAP source) : from_(nullptr, source), to_(nullptr, nullptr) {}
    Cutting(const Cutting&) = delete;
    Cutting& operator=(const Cutting&) = delete;

    HDC Source() const { return from_.Get(); }
    // Copies the block of the source at (left, top) into the whole of target, w by h.
    void Copy(HBITMAP target, int w, int h, int left, int top) {
        to_.Select(target);
        BitBlt(to_.Get(), 0, 0, w, h, from_.Get(), left, top, SRCCOPY);
        to_.Select(nullptr);
    }

private:
    platform::MemoryDC from_, to_;
};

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
    const SIZE size = SizeOf(strip);
    {
        Cutting cutting(strip);
        platform::OwnedBitmap copy(NewFrameBitmap(size.cx, size.cy));
        cutting.Copy(copy.Get(), size.cx, size.cy, 0, 0);
        GlyphImg = std::move(copy);
    }
    ApplyGlyph();
}

void TImgBtn::ApplyGlyph() {
    const SIZE glyph = SizeOf(GlyphImg.Get());
    GlyphFrameHeight = imgbtn::FrameHeight(glyph.cy);
    GlyphFrameWidth = glyph.cx;
    Cutting cutting(GlyphImg.Get());
    if (GlyphImg.Get()) FColor = GetPixel(cutting.Source(), 0, 0);
    BuildFrames(cutting);
}

void TImgBtn::BuildFrames() {
    Cutting cutting(GlyphImg.Get());
    BuildFrames(cutting);
}

void TImgBtn::BuildFrames(Cutting& cutting) {
    const int w = GlyphFrameWidth, h = GlyphFrameHeight;
    platform::OwnedBitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    for (int i = 0; i < 4; ++i) {
        frames[i]->Reset(NewFrameBitmap(w, h));
        if (GlyphImg.Get()) cutting.Copy(frames[i]->Get(), w, h, 0, i * h);
    }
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
    // Only the position comes from the layout: the size is the frame's times the scale factor,
    // kept by the glyph and by each paint.
    if (AlreadyPlaced(r, true)) return;
    SetWindowPos(hwnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    const platform::OwnedBitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    const platform::OwnedBitmap& frame =
        *frames[static_cast<int>(imgbtn::FrameToShow(enabled, ImgValeur))];
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = GlyphFrameWidth, h = GlyphFrameHeight;
    // Enabled frames fill the button, scaled; the disabled frame keeps its own size.
    const int dw = enabled ? client.right : w, dh = enabled ? client.bottom : h;
    const platform::MemoryDC source(dc, frame.Get());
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
    const platform::ClientDC dc(hwnd_);
    Paint(dc);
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
            const platform::PaintDC dc(hwnd);
            RECT r;
            GetClientRect(hwnd, &r);
            const platform::OwnedBitmap buffer(NewFrameBitmap(r.right, r.bottom));
            const platform::MemoryDC back(dc, buffer.Get());
            FillRect(back, &r, GetSysColorBrush(COLOR_BTNFACE));
            self->Paint(back);
            BitBlt(dc, 0, 0, r.right, r.bottom, back, 0, 0, SRCCOPY);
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
