// TImgBtn: the picture button behind every action button of the window, drawn from a glyph
// strip of four equal frames (normal, hot, pressed, disabled). Its hint is its window text, its
// tooltip and its accessible name. A click of the mouse does not focus it; the keyboard does
// (Tab), and then Enter or Space clicks it, through the same handler as the mouse. Under a
// high-contrast theme it draws its face and symbol in the system's colours.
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
        ui::Control* parent = nullptr;
        ui::Bounds bounds{};  // only the position counts: the size is the glyph's frame, scaled
        int id = 0;
        ui::Align align = ui::Align::None;
        bool anchorRight = false;
        // The strip of four frames, stored with the window: copied (the caller keeps it) and cut
        // into frames at the first paint.
        HBITMAP glyph = nullptr;
        std::wstring hint{};  // the window text and the tooltip
        HCURSOR cursor = nullptr;
        std::optional<COLORREF> transparentColor{};  // none: the glyph's top-left pixel
        bool transparent = true;  // false: the frame is drawn whole, its background included
    };
    explicit TImgBtn(const CreateArgs& args);
    ~TImgBtn() override;

    // The window class of every image button, for automation.
    static constexpr wchar_t ClassName[] = L"TImgBtn";

    // Assigning the glyph applies it: frame size, button size, transparent colour, frames.
    void SetGlyph(HBITMAP strip);
    void SetTransparentColor(COLORREF color);
    COLORREF TransparentColor() const { return FColor; }
    void SetTransparent(bool transparent);
    bool Transparent() const { return FTransparent; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetHint(const std::wstring& hint);
    void SetCursor(HCURSOR cursor) { cursor_ = cursor; }
    float ScaleFactor() const { return scaleFactor_; }
    int State() const { return ImgValeur; }

    std::function<void()> onClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

    void PlaceAt(const RECT& r) override;
    void ChangeScale(int newDpi, int oldDpi) override;
    long AccessibleState(long standardState) const override;
    std::optional<long> DoAccessibleAction() override;

    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

  private:
    class Cutting;
    void ApplyGlyph();
    void RestoreDerived();
    void BuildFrames(Cutting& cutting);
    void FitToFrame();
    // The glyph kept as a copy of STRIP, not applied yet.
    void StoreGlyph(HBITMAP strip);
    // The size that applying the kept glyph will give, before its frames are cut.
    void FitToStrip();
    void Resize(int width, int height);
    void Paint(HDC dc);
    void PaintNow();
    void MouseDown(bool leftButton);
    void MouseUp(bool leftButton);
    void MouseEntered();
    void MouseLeft();
    // A click by keyboard (Enter, Space, a reader's default action): the pressed frame while
    // the handler runs, as for the mouse.
    void ClickByKey();
    // The face in the system's colours, for high-contrast themes: the frame's coloured symbol
    // drawn in the text colour on the face colour, in a border that tells the state.
    void PaintHighContrast(HDC dc, HBITMAP frame, int w, int h, const RECT& to, bool enabled);
    // The focus rectangle, when the button has the focus and the window shows keyboard cues.
    void DrawFocusCue(HDC dc);
    LRESULT OnKey(UINT msg, WPARAM key, LPARAM flags);
    LRESULT OnFocusChange(bool gained);
    LRESULT OnPaint();
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove();
    LRESULT OnLeave();
    LRESULT OnLeftButtonDown(bool secondOfDoubleClick);
    LRESULT OnLeftButtonUp(POINT at);
    LRESULT OnOtherButton(bool down);

    int ImgValeur = imgbtn::kNormal;
    platform::OwnedBitmap HotImg, DisaImg, UpImg, DownImg, GlyphImg;
    COLORREF FColor = RGB(255, 0, 255);
    bool FTransparent = true;
    // What the glyph gave when it was last applied: one frame's size and its top-left colour.
    SIZE frameSize_{0, 0};
    COLORREF glyphCorner_ = RGB(255, 0, 255);

    float scaleFactor_ = 1.0f;
    HCURSOR cursor_ = nullptr;
    bool tracking_ = false;      // leave notification requested
    bool clickPending_ = false;  // the left button went down on this button
    bool spaceDown_ = false;     // Space went down while the button had the focus
    imgbtn::RepaintHandshake handshake_;
};
