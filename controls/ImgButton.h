// TImgBtn: the picture button behind every action button of the window, drawn from a glyph
// strip of four equal frames (normal, hot, pressed, disabled). Its hint is its window text, its
// tooltip and its accessible name. A click of the mouse does not focus it; the keyboard does
// (Tab), and then Enter or Space clicks it, through the same handler as the mouse. Under a
// high-contrast theme it draws its face and symbol in the system's colours.
//
// Its work is shared out by job: ImgButton.cpp (the button and its properties),
// ImgButtonFrames.cpp (the glyph cut into frames, the size they give), ImgButtonPaint.cpp
// (painting) and ImgButtonInput.cpp (mouse and keyboard).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "controls/ImgButtonState.h"
#include "platform/Handles.h"
#include "ui/Control.h"

class TImgBtn : public ui::Control {
  public:
    struct CreateArgs {
        // bounds: only the position counts: the size is the glyph's frame, scaled
        UI_PLACEMENT_FIELDS
        // The strip of four frames, stored with the window: taken over as the button's glyph,
        // not copied; each frame is cut from it when first drawn.
        platform::OwnedBitmap glyph{};
        std::wstring hint{};  // the window text and the tooltip
        HCURSOR cursor = nullptr;
        bool transparent = true;  // false: the frame is drawn whole, its background included
    };
    explicit TImgBtn(CreateArgs args);
    ~TImgBtn() override;

    // The window class of every image button, for automation.
    static constexpr wchar_t ClassName[] = L"TImgBtn";

    // Assigning the glyph applies it: frame size, button size, transparent colour, frames.
    void SetGlyph(platform::BorrowedBitmap strip);
    // The transparent colour: once the button has painted, the glyph's top-left colour again.
    void SetTransparentColor(COLORREF color);
    COLORREF TransparentColor() const { return FColor; }
    void SetTransparent(bool transparent);
    bool Transparent() const { return FTransparent; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetHint(const std::wstring& hint);
    void SetCursor(HCURSOR cursor) { cursor_ = cursor; }
    float ScaleFactor() const { return scaleFactor_; }

    std::function<void()> onClick;
    // After the pointer entered, and left, the enabled button; each under the error boundary,
    // as a click.
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

    void PlaceAt(const RECT& r) override;
    void ChangeScale(int newDpi, int oldDpi) override;
    long AccessibleState(long standardState) const override;
    std::optional<long> DoAccessibleAction() override;

  protected:
    // Painting (ImgButtonPaint.cpp).
    LRESULT OnPaint() override;
    LRESULT OnEraseBackground(HDC) override { return 1; }  // the paint covers every pixel
    LRESULT OnUpdateUiState() override;
    // Mouse and keyboard (ImgButtonInput.cpp).
    LRESULT OnSetCursor(int hitTest) override;
    LRESULT OnMouseMove(POINT at) override;
    LRESULT OnLeave() override;
    LRESULT OnLeftButtonDown(POINT at, bool doubleClick) override;
    LRESULT OnLeftButtonUp(POINT at) override;
    LRESULT OnOtherButton(bool down) override;
    LRESULT OnKeyDown(ui::KeyStroke stroke) override;
    LRESULT OnKeyUp(ui::KeyStroke stroke) override;
    // Enter reaches the button as BM_CLICK from the window's keyboard.
    LRESULT OnGetDlgCode() override { return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON; }
    LRESULT OnButtonClick() override;
    LRESULT OnFocusChange(bool gained) override;

  private:
    // ---- Frames (ImgButtonFrames.cpp) ----
    // The glyph kept as a copy of STRIP, not applied yet.
    void StoreGlyph(platform::BorrowedBitmap strip);
    // Applies the kept glyph: takes its frame size (the frames are cut anew as they are drawn),
    // then sizes the button to it.
    void ApplyGlyph();
    // Takes the kept glyph's frame size and top-left colour, and lets go of the frames cut
    // before: each is cut anew from the glyph when it is next drawn.
    void ResetFrames();
    // The frame of the glyph strip, cut from the kept glyph at its first use.
    HBITMAP Frame(imgbtn::Frame which);
    // Where that frame is kept: UpImg, HotImg, DownImg or DisaImg.
    platform::OwnedBitmap& FrameSlot(imgbtn::Frame which);
    // The frame size that the kept glyph gives: one quarter of the strip, rows below four whole
    // frames left out.
    SIZE StripFrame() const;
    // The button's size: one frame (or, before the frames are cut, the kept strip's frame)
    // times the scale factor.
    void FitToFrame();
    void Resize(int width, int height);

    // ---- Painting (ImgButtonPaint.cpp) ----
    void Paint(HDC dc);
    // Straight onto the window, outside the regular paint cycle; nothing while it is not shown.
    void PaintNow();
    // The face in the system's colours, for high-contrast themes: the frame's coloured symbol
    // drawn in the text colour on the face colour, in a border that tells the state.
    void PaintHighContrast(HDC dc, HBITMAP frame, const RECT& to, bool enabled);
    // The focus rectangle, when the button has the focus and the window shows keyboard cues.
    void DrawFocusCue(HDC dc);

    // ---- Input (ImgButtonInput.cpp) ----
    void MouseDown(bool leftButton);
    void MouseUp(bool leftButton);
    // The pointer entered (or left) the button; nothing while the button is disabled.
    void MouseCrossed(bool entered);
    // A click by keyboard (Enter, Space, a reader's default action): the pressed frame while
    // the handler runs, as for the mouse.
    void ClickByKey();
    // Normal, or hot while the pointer is over the button.
    imgbtn::State RestingState() const;

    imgbtn::State ImgValeur = imgbtn::State::Normal;
    platform::OwnedBitmap HotImg, DisaImg, UpImg, DownImg, GlyphImg;
    bool framesCut_ = false;  // the frame size and colour are taken from the kept glyph
    COLORREF FColor = RGB(255, 0, 255);
    bool FTransparent = true;
    // What the glyph gave when its frames were cut: one frame's size and its top-left colour.
    SIZE frameSize_{25, 25};
    COLORREF glyphCorner_ = RGB(255, 0, 255);
    // The pointer is over the enabled button (between its enter and its leave).
    bool mouseInside_ = false;

    float scaleFactor_ = 1.0f;
    HCURSOR cursor_ = nullptr;
    bool tracking_ = false;      // leave notification requested
    bool clickPending_ = false;  // the left button went down on this button
    bool spaceDown_ = false;     // Space went down while the button had the focus
    imgbtn::RepaintHandshake handshake_;
};
