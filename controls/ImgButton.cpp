// TImgBtn over its own window class: made from its CreateArgs, its properties, what readers are
// told of it, and its place and scale.
#include "controls/ImgButton.h"

#include <oleacc.h>

#include "controls/PaintScratch.h"

TImgBtn::TImgBtn(CreateArgs args) : ui::Control(ui::PlacementOf(args)) {
    imgbtn::PaintScratch::Get().Acquire();
    // A quick second press arrives as a double click; the cursor is the button's own, if any.
    RegisterClassOnce(ClassName, CS_DBLCLKS, nullptr);
    design_.width = 25;
    design_.height = 25;
    // The glyph given here is the one stored with the window: read straight into the button's
    // own, not applied. The button takes its frame's size now, and its frames are cut when first
    // drawn, so that a button on a page that is never shown never has them.
    if (args.glyph) {
        GlyphImg = std::move(args.glyph);
        const SIZE frame = StripFrame();
        design_.width = frame.cx;
        design_.height = frame.cy;
    }
    usesFont_ = false;
    Create(ClassName, L"", WS_CLIPSIBLINGS | WS_TABSTOP);
    scaleFactor_ = static_cast<float>(Host().Dpi()) / 96.0f;
    if (GlyphImg.Get()) FitToFrame();
    if (args.cursor) SetCursor(args.cursor);
    if (!args.transparent) SetTransparent(false);
    if (!args.hint.empty()) SetHint(args.hint);
}

TImgBtn::~TImgBtn() { imgbtn::PaintScratch::Get().Release(); }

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
    ImgValeur = imgbtn::State::Normal;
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
    if (Enabled() && ImgValeur == imgbtn::State::Pressed) state |= STATE_SYSTEM_PRESSED;
    return state;
}

std::optional<long> TImgBtn::DoAccessibleAction() {
    if (!Enabled()) return E_FAIL;
    // Later, from the window's own loop: the reader that asks does not wait for the handler.
    return PostMessageW(hwnd_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
}

void TImgBtn::PlaceAt(const RECT& r) {
    // Only the position comes from the layout: the size is the frame's times the scale factor,
    // kept by the glyph and the scale.
    if (AlreadyPlaced(r, true)) return;
    SetWindowPos(hwnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TImgBtn::ChangeScale(int newDpi, int oldDpi) {
    scaleFactor_ = scaleFactor_ * static_cast<float>(newDpi) / static_cast<float>(oldDpi);
    // The frames stay as they were cut (or still to be cut, when first drawn): they are drawn
    // to the button's size.
    if (GlyphImg.Get()) FitToFrame();
    InvalidateRect(hwnd_, nullptr, FALSE);
}
