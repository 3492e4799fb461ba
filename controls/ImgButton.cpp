// TImgBtn over its own window class: painting from the glyph strip, mouse states, click.
#include "controls/ImgButton.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/Guard.h"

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

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// The bitmap's size; none has size 0 by 0.
SIZE SizeOf(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// What every paint of an image button draws through, shared by all buttons of the thread that
// paints them: a context to draw a frame from, an off-screen buffer as large as the largest
// button painted and, in high contrast, a second one for the symbol in the system's colours. Made
// at the first paint and kept while any image button exists, so that a paint makes no GDI object.
class PaintScratch {
  public:
    static PaintScratch& Get() {
        static PaintScratch scratch;
        return scratch;
    }
    // Buttons alive: the scratch goes with the last one.
    void Acquire() { ++users_; }
    void Release() {
        if (--users_ == 0) {
            frame_.reset();
            back_.Reset();
            picture_.Reset();
        }
    }

    HDC Frame() {
        if (!frame_) frame_ = std::make_unique<platform::MemoryDC>(nullptr);
        return frame_->Get();
    }
    void SelectFrame(HBITMAP frame) {
        Frame();
        frame_->Select(frame);
    }
    // A buffer of at least w by h pixels.
    HDC Back(int w, int h) { return back_.Get(w, h); }
    // A second one, for a picture that is drawn before it goes into the first: its pixels, top
    // row first, one 32-bit value (0x00RRGGBB) each, and the values per row.
    HDC Picture(int w, int h) { return picture_.Get(w, h); }
    DWORD* PicturePixels(int& stride) { return picture_.Pixels(stride); }

  private:
    // An off-screen bitmap that only grows, with its context.
    class Buffer {
      public:
        HDC Get(int w, int h) {
            if (!dc_ || w > size_.cx || h > size_.cy) {
                size_ = SIZE{std::max<LONG>(w, size_.cx), std::max<LONG>(h, size_.cy)};
                dc_.reset();
                bitmap_.Reset(NewFrameBitmap(size_.cx, size_.cy));
                dc_ = std::make_unique<platform::MemoryDC>(nullptr, bitmap_.Get());
            }
            return dc_->Get();
        }
        DWORD* Pixels(int& stride) {
            DIBSECTION dib{};
            if (!bitmap_.Get() || GetObjectW(bitmap_.Get(), sizeof(dib), &dib) != sizeof(dib) ||
                !dib.dsBm.bmBits)
                return nullptr;
            GdiFlush();  // drawing still queued for the bitmap lands before its pixels change
            stride = dib.dsBm.bmWidthBytes / 4;
            return static_cast<DWORD*>(dib.dsBm.bmBits);
        }
        void Reset() {
            dc_.reset();
            bitmap_.Reset();
            size_ = SIZE{0, 0};
        }

      private:
        platform::OwnedBitmap bitmap_;  // declared before its context, which lets go of it first
        SIZE size_{0, 0};
        std::unique_ptr<platform::MemoryDC> dc_;
    };

    int users_ = 0;
    std::unique_ptr<platform::MemoryDC> frame_;
    Buffer back_, picture_;
};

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

TImgBtn::TImgBtn(const CreateArgs& args) : ui::Control(ui::PlacementOf(args)) {
    PaintScratch::Get().Acquire();
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), ClassName, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;  // a quick second press arrives as a double click
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = ClassName;
        RegisterClassExW(&wc);
    }
    design_.width = 25;
    design_.height = 25;
    GlyphFrameHeight = 25;
    GlyphFrameWidth = 25;
    // The glyph given here is the one stored with the window: kept, not applied. The button takes
    // its frame's size now, and its frames are cut at its first paint, so that a button on a page
    // that is never shown never has them.
    if (args.glyph) {
        StoreGlyph(args.glyph);
        const SIZE strip = SizeOf(GlyphImg.Get());
        design_.width = strip.cx;
        design_.height = imgbtn::FrameHeight(strip.cy);
    }
    Create(ClassName, L"", WS_CLIPSIBLINGS | WS_TABSTOP);
    usesFont_ = false;
    scaleFactor_ = static_cast<float>(Host().Dpi()) / 96.0f;
    if (GlyphImg.Get()) FitToStrip();
    if (args.cursor) SetCursor(args.cursor);
    if (args.transparentColor) SetTransparentColor(*args.transparentColor);
    if (!args.transparent) SetTransparent(false);
    if (!args.hint.empty()) SetHint(args.hint);
}

TImgBtn::~TImgBtn() { PaintScratch::Get().Release(); }

void TImgBtn::SetGlyph(HBITMAP strip) {
    StoreGlyph(strip);
    ApplyGlyph();
}

void TImgBtn::StoreGlyph(HBITMAP strip) {
    const SIZE size = SizeOf(strip);
    Cutting cutting(strip);
    platform::OwnedBitmap copy(NewFrameBitmap(size.cx, size.cy));
    cutting.Copy(copy.Get(), size.cx, size.cy, 0, 0);
    GlyphImg = std::move(copy);
}

void TImgBtn::FitToStrip() {
    const SIZE strip = SizeOf(GlyphImg.Get());
    Resize(imgbtn::ScaledSize(strip.cx, scaleFactor_),
           imgbtn::ScaledSize(imgbtn::FrameHeight(strip.cy), scaleFactor_));
}

void TImgBtn::ApplyGlyph() {
    const SIZE glyph = SizeOf(GlyphImg.Get());
    GlyphFrameHeight = imgbtn::FrameHeight(glyph.cy);
    GlyphFrameWidth = glyph.cx;
    frameSize_ = SIZE{GlyphFrameWidth, GlyphFrameHeight};
    Cutting cutting(GlyphImg.Get());
    if (GlyphImg.Get()) FColor = glyphCorner_ = GetPixel(cutting.Source(), 0, 0);
    BuildFrames(cutting);
}

void TImgBtn::RestoreDerived() {
    // What applying the glyph would give again, without cutting it again: the frames are only
    // cut anew when the strip or the scale changes.
    GlyphFrameWidth = frameSize_.cx;
    GlyphFrameHeight = frameSize_.cy;
    if (GlyphImg.Get()) FColor = glyphCorner_;
    FitToFrame();
}

void TImgBtn::BuildFrames(Cutting& cutting) {
    const int w = GlyphFrameWidth, h = GlyphFrameHeight;
    platform::OwnedBitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    for (int i = 0; i < 4; ++i) {
        frames[i]->Reset(NewFrameBitmap(w, h));
        if (GlyphImg.Get()) cutting.Copy(frames[i]->Get(), w, h, 0, i * h);
    }
    FitToFrame();
}

void TImgBtn::FitToFrame() {
    // The control always takes one frame's size times its scale factor.
    Resize(imgbtn::ScaledSize(GlyphFrameWidth, scaleFactor_),
           imgbtn::ScaledSize(GlyphFrameHeight, scaleFactor_));
}

void TImgBtn::Resize(int width, int height) {
    RECT r;
    GetWindowRect(hwnd_, &r);
    if (r.right - r.left != width || r.bottom - r.top != height)
        SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    Host().AddTooltip(hwnd_, hint);
    SetAccessibleText(
        {.name = hint, .role = ROLE_SYSTEM_PUSHBUTTON, .defaultAction = ui::kPressAction});
    // A reader that shows the button reads its new name.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

long TImgBtn::AccessibleState(long standardState) const {
    long state =
        standardState & ~(STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PRESSED);
    state |= Enabled() ? STATE_SYSTEM_FOCUSABLE : STATE_SYSTEM_UNAVAILABLE;
    if (Enabled() && ImgValeur == imgbtn::kPressed) state |= STATE_SYSTEM_PRESSED;
    return state;
}

std::optional<long> TImgBtn::DoAccessibleAction() {
    if (!Enabled()) return E_FAIL;
    // Later, from the window's own loop: the reader that asks does not wait for the handler.
    return PostMessageW(hwnd_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
}

void TImgBtn::PlaceAt(const RECT& r) {
    // Only the position comes from the layout: the size is the frame's times the scale factor,
    // kept by the glyph and by each paint.
    if (AlreadyPlaced(r, true)) return;
    SetWindowPos(hwnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TImgBtn::ChangeScale(int newDpi, int oldDpi) {
    scaleFactor_ = scaleFactor_ * static_cast<float>(newDpi) / static_cast<float>(oldDpi);
    if (UpImg.Get())
        ApplyGlyph();
    else if (GlyphImg.Get())
        FitToStrip();  // its frames are still to be cut, at its first paint
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::Paint(HDC dc) {
    // Every paint shows what the strip gives: frame size, control size, colour and frames. The
    // first paint of a button made with its glyph cuts the frames; a button that never had a
    // glyph draws nothing.
    if (UpImg.Get())
        RestoreDerived();
    else if (GlyphImg.Get())
        ApplyGlyph();
    else
        return;
    const bool enabled = Enabled();
    const platform::OwnedBitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    const platform::OwnedBitmap& frame =
        *frames[static_cast<int>(imgbtn::FrameToShow(enabled, ImgValeur))];
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = GlyphFrameWidth, h = GlyphFrameHeight;
    // Enabled frames fill the button, scaled; the disabled frame keeps its own size.
    const int dw = enabled ? client.right : w, dh = enabled ? client.bottom : h;
    if (HighContrastOn()) {
        PaintHighContrast(dc, frame.Get(), w, h, RECT{0, 0, dw, dh}, enabled);
    } else {
        PaintScratch& scratch = PaintScratch::Get();
        scratch.SelectFrame(frame.Get());
        if (FTransparent) {
            // gdi32's own export, for which msimg32's TransparentBlt only stands in: gdi32 is a
            // known DLL, always taken from the system folder.
            GdiTransparentBlt(dc, 0, 0, dw, dh, scratch.Frame(), 0, 0, w, h, FColor);
        } else {
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, 0, 0, dw, dh, scratch.Frame(), 0, 0, w, h, SRCCOPY);
        }
        // A frame bitmap stays free to be cut anew.
        scratch.SelectFrame(nullptr);
    }
    if (handshake_.Painted(enabled)) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::PaintHighContrast(HDC dc, HBITMAP frame, int w, int h, const RECT& to, bool enabled) {
    RECT client;
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The symbol: the frame's coloured pixels inside its border, the rest the face.
    DIBSECTION dib{};
    if (w > 2 && h > 2 && GetObjectW(frame, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits &&
        dib.dsBm.bmBitsPixel == 32) {
        const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const auto* pixels = static_cast<const BYTE*>(dib.dsBm.bmBits);
        // Drawn in the shared buffer, so that this paint too makes no GDI object.
        PaintScratch& scratch = PaintScratch::Get();
        HDC picture = scratch.Picture(w, h);
        int stride = 0;
        if (DWORD* out = scratch.PicturePixels(stride)) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const BYTE* p = pixels + y * dib.dsBm.bmWidthBytes + 4 * x;  // blue, green, red
                    const bool inside = x > 0 && y > 0 && x < w - 1 && y < h - 1;
                    const COLORREF c = inside && imgbtn::IsSymbolInk(p[2], p[1], p[0]) ? ink : face;
                    out[y * stride + x] =
                        DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c);
                }
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, picture, 0, 0,
                       w, h, SRCCOPY);
        }
    }
    // The border: thin in the text colour, thick and highlighted under the pointer, thick when
    // pressed, grey when disabled.
    const bool hot = enabled && ImgValeur == imgbtn::kHot;
    const bool pressed = enabled && ImgValeur == imgbtn::kPressed;
    const int colour = !enabled ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHT : COLOR_BTNTEXT;
    RECT edge = client;
    for (int i = 0; i < ((hot || pressed) ? 2 : 1); ++i) {
        FrameRect(dc, &edge, GetSysColorBrush(colour));
        InflateRect(&edge, -1, -1);
    }
}

void TImgBtn::DrawFocusCue(HDC dc) {
    if (GetFocus() != hwnd_ || !Enabled()) return;
    if (SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) return;
    RECT r;
    GetClientRect(hwnd_, &r);
    // Inside the frame's border and rim, at every scale.
    const int inset = imgbtn::ScaledSize(3, scaleFactor_);
    InflateRect(&r, -inset, -inset);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, &r);
}

void TImgBtn::PaintNow() {
    // Straight onto the window, outside the regular paint cycle.
    const platform::ClientDC dc(hwnd_);
    Paint(dc);
    DrawFocusCue(dc);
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

void TImgBtn::ClickByKey() {
    if (!Enabled() || !IsWindowVisible(hwnd_)) return;
    HWND hwnd = hwnd_;
    ImgValeur = imgbtn::kPressed;
    PaintNow();
    // The handler may destroy the button.
    if (onClick) ui::Guard(onClick);
    if (!IsWindow(hwnd)) return;
    ImgValeur = tracking_ ? imgbtn::kHot : imgbtn::kNormal;
    PaintNow();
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
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // clang-format off
    switch (msg) {
        case WM_PAINT:         return self->OnPaint();
        case WM_ERASEBKGND:    return 1;  // the paint covers every pixel
        case WM_SETCURSOR:     return self->OnSetCursor(wParam, lParam);
        case WM_MOUSEMOVE:     return self->OnMouseMove();
        case WM_MOUSELEAVE:    return self->OnLeave();
        case WM_LBUTTONDOWN:   return self->OnLeftButtonDown(false);
        case WM_LBUTTONDBLCLK: return self->OnLeftButtonDown(true);
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:   return self->OnOtherButton(true);
        case WM_LBUTTONUP:     return self->OnLeftButtonUp(at);
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:     return self->OnOtherButton(false);
        // The keyboard: Enter reaches the button as BM_CLICK from the window's keyboard.
        case WM_GETDLGCODE:    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BM_CLICK:         self->ClickByKey(); return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:         return self->OnKey(msg, wParam, lParam);
        case WM_SETFOCUS:      return self->OnFocusChange(true);
        case WM_KILLFOCUS:     return self->OnFocusChange(false);
        case WM_UPDATEUISTATE: DefWindowProcW(hwnd, msg, wParam, lParam);
                               InvalidateRect(hwnd, nullptr, FALSE);
                               return 0;
    }
    // clang-format on
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT TImgBtn::OnPaint() {
    // Regular repaints are double-buffered so that the button does not flicker.
    const platform::PaintDC dc(hwnd_);
    RECT r;
    GetClientRect(hwnd_, &r);
    const HDC back = PaintScratch::Get().Back(r.right, r.bottom);
    FillRect(back, &r, GetSysColorBrush(COLOR_BTNFACE));
    Paint(back);
    DrawFocusCue(back);
    BitBlt(dc, 0, 0, r.right, r.bottom, back, 0, 0, SRCCOPY);
    return 0;
}

LRESULT TImgBtn::OnSetCursor(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam) != HTCLIENT || !cursor_)
        return DefWindowProcW(hwnd_, WM_SETCURSOR, wParam, lParam);
    ::SetCursor(cursor_);
    return TRUE;
}

LRESULT TImgBtn::OnMouseMove() {
    if (!tracking_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd_, 0};
        tracking_ = TrackMouseEvent(&tme) != FALSE;
        MouseEntered();
    }
    return 0;
}

LRESULT TImgBtn::OnLeave() {
    tracking_ = false;
    MouseLeft();
    return 0;
}

LRESULT TImgBtn::OnLeftButtonDown(bool secondOfDoubleClick) {
    SetCapture(hwnd_);
    // The second press of a double click shows the pressed frame but fires no click.
    clickPending_ = !secondOfDoubleClick;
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

LRESULT TImgBtn::OnKey(UINT msg, WPARAM key, LPARAM flags) {
    if (key != VK_SPACE) return DefWindowProcW(hwnd_, msg, key, flags);
    // Space as on a push button: pressed while held, a click when released.
    if (msg == WM_KEYDOWN) {
        const bool repeated = (flags & (1L << 30)) != 0;
        if (!repeated && Enabled()) {
            spaceDown_ = true;
            ImgValeur = imgbtn::kPressed;
            PaintNow();
        }
    } else if (spaceDown_) {
        spaceDown_ = false;
        ClickByKey();
    }
    return 0;
}

LRESULT TImgBtn::OnFocusChange(bool gained) {
    if (!gained && spaceDown_) {
        // Space let go elsewhere clicks nothing.
        spaceDown_ = false;
        ImgValeur = tracking_ ? imgbtn::kHot : imgbtn::kNormal;
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
    return 0;
}
