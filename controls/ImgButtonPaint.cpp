// How the image button paints: the frame of its state, scaled (the disabled one at its own size),
// in the system's colours under a high-contrast theme, and its focus rectangle.
#include "controls/ImgButton.h"
#include "controls/PaintScratch.h"

LRESULT TImgBtn::OnPaint() {
    // Regular repaints are double-buffered so that the button does not flicker.
    const platform::PaintDC dc(hwnd_);
    RECT r;
    GetClientRect(hwnd_, &r);
    const HDC back = imgbtn::PaintScratch::Get().Back(r.right, r.bottom);
    FillRect(back, &r, GetSysColorBrush(COLOR_BTNFACE));
    Paint(back);
    DrawFocusCue(back);
    BitBlt(dc, 0, 0, r.right, r.bottom, back, 0, 0, SRCCOPY);
    return 0;
}

LRESULT TImgBtn::OnUpdateUiState() {
    // The focus rectangle may come or go.
    Default();
    InvalidateRect(hwnd_, nullptr, FALSE);
    return 0;
}

void TImgBtn::PaintNow() {
    // A button not on the screen yet, as while the window is made, is drawn when it shows.
    if (!IsWindowVisible(hwnd_)) return;
    const platform::ClientDC dc(hwnd_);
    Paint(dc);
    DrawFocusCue(dc);
}

void TImgBtn::Paint(HDC dc) {
    // A button made with its glyph takes its frames' size and colour at its first paint (its
    // size was set when the glyph was kept); a button that never had a glyph draws nothing.
    if (!framesCut_) {
        if (!GlyphImg.Get()) return;
        ResetFrames();
    }
    // Painting uses the glyph's colour: a colour assigned since reads back until this paint.
    if (GlyphImg.Get()) FColor = glyphCorner_;
    const bool enabled = Enabled();
    const HBITMAP frame = Frame(imgbtn::FrameToShow(enabled, ImgValeur));
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = frameSize_.cx, h = frameSize_.cy;
    // Enabled frames fill the button, scaled; the disabled frame keeps its own size.
    const int dw = enabled ? client.right : w, dh = enabled ? client.bottom : h;
    if (ui::HighContrastOn()) {
        PaintHighContrast(dc, frame, RECT{0, 0, dw, dh}, enabled);
    } else {
        imgbtn::PaintScratch& scratch = imgbtn::PaintScratch::Get();
        const HDC from = scratch.Frame(frame);
        if (FTransparent) {
            // gdi32's own export, for which msimg32's TransparentBlt only stands in: gdi32 is a
            // known DLL, always taken from the system folder.
            GdiTransparentBlt(dc, 0, 0, dw, dh, from, 0, 0, w, h, FColor);
        } else {
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, 0, 0, dw, dh, from, 0, 0, w, h, SRCCOPY);
        }
        // A frame bitmap stays free to be cut anew.
        scratch.Frame(nullptr);
    }
    if (handshake_.Painted(enabled)) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TImgBtn::PaintHighContrast(HDC dc, HBITMAP frame, const RECT& to, bool enabled) {
    RECT client;
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The symbol: the frame's coloured pixels inside its border, the rest the face.
    const int w = frameSize_.cx, h = frameSize_.cy;
    DIBSECTION dib{};
    if (w > 2 && h > 2 && GetObjectW(frame, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits &&
        dib.dsBm.bmBitsPixel == 32) {
        const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const auto* pixels = static_cast<const BYTE*>(dib.dsBm.bmBits);
        // Drawn in the shared buffer, so that this paint too makes no GDI object.
        imgbtn::PaintScratch& scratch = imgbtn::PaintScratch::Get();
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
    const bool hot = enabled && ImgValeur == imgbtn::State::Hot;
    const bool pressed = enabled && ImgValeur == imgbtn::State::Pressed;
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
