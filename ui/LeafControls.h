// The controls that hold no others, each one short class over its real Win32 control, made from
// its CreateArgs: label, picture, push button, check box, list box and multi-line text box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "ui/Control.h"

namespace ui {

// A label as windowless labels are: its container draws its text over the container's own
// background, so overlapping labels never cover each other. Only our containers (Panel,
// TabSheet) hold labels. The label keeps its text, place, font and visibility itself; its window
// carries them for readers and other programs, and a label made before the window first shows
// makes it then (MakePutOffWindow), for it draws nothing.
class Label : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        std::wstring caption{};
        bool autoSize = false;              // the width follows the text
        COLORREF textColor = RGB(0, 0, 0);  // the system's under a high-contrast theme
        bool endEllipsis = false;           // a text wider than the label ends in "…" at its edge
        bool visible = true;                // false: made hidden, until SetVisible(true)
    };
    explicit Label(const CreateArgs& args);
    void SetCaption(const std::wstring& caption);
    std::wstring Text() const override { return text_; }
    void SetVisible(bool visible) override;
    void GiveFont(HFONT font, bool redraw) override;
    void PlaceAt(const RECT& r) override;
    RECT PlaceAtCreation(const wchar_t* text) const override;
    // Where the container draws the label, in its client coordinates.
    const RECT& Place() const { return place_; }
    // Draws the text at the label's place on the container's device context.
    void DrawOnContainer(HDC dc) const override;
    void MakePutOffWindow() override { MakeWindow(); }

  protected:
    LRESULT OnEraseBackground(HDC) override { return 1; }
    LRESULT OnPaint() override;
    LRESULT OnHitTest() override { return HTTRANSPARENT; }
    LRESULT OnSetFont(HFONT font, bool redraw) override;
    LRESULT OnGetFont() override { return reinterpret_cast<LRESULT>(font_.Get()); }
    LRESULT OnSetText(const wchar_t* text) override;

  private:
    void MakeWindow();
    // The place r, as wide as text in font when the label sizes itself.
    RECT Fitted(const RECT& r, const std::wstring& text, HGDIOBJ font) const;
    void InvalidateInContainer() const;
    int LineHeight() const;
    // The font the label measures and draws its text with: the one set on it (the form's, at
    // the window's resolution), or the system's before the form sets one.
    HGDIOBJ TextFont() const { return font_ ? font_.Get() : GetStockObject(DEFAULT_GUI_FONT); }

    bool autoSize_;
    COLORREF textColor_;
    bool endEllipsis_;
    std::wstring text_;
    bool shown_;
    RECT place_{};
    RECT lastPlace_{};             // the place the layout gave, before the text's width
    platform::BorrowedFont font_;  // the form's
};

// A picture that takes its bitmap's size; clicks are reported on button release. Nothing is
// drawn nor clicked before the window first shows, so a picture made before then makes its
// window then (MakePutOffWindow).
class Image : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        platform::OwnedBitmap bitmap{};  // kept by the image
    };
    explicit Image(CreateArgs args);
    std::function<void()> onClick;
    void PlaceAt(const RECT& r) override;
    RECT PlaceAtCreation(const wchar_t*) const override { return place_; }
    void MakePutOffWindow() override { MakeWindow(); }

  protected:
    LRESULT OnPaint() override;
    LRESULT OnLeftButtonDown(POINT at, bool doubleClick) override;
    LRESULT OnLeftButtonUp(POINT at) override;

  private:
    void MakeWindow();

    platform::OwnedBitmap bitmap_;
    bool pressed_ = false;
    RECT place_{};  // where the window is, or is to be made
};

class PushButton : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        std::wstring caption{};
        bool bold = false;
    };
    explicit PushButton(const CreateArgs& args);
    std::function<void()> onClick;
    void OnCommand(int code) override;
};

class CheckBox : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        std::wstring caption{};
    };
    explicit CheckBox(const CreateArgs& args);
    bool Checked() const;
};

class ListBox : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        int columns = 1;      // more than one: the items flow into columns, scrolled sideways
        int itemHeight = 13;  // as designed, scaled with the window
    };
    explicit ListBox(const CreateArgs& args);
    std::function<void()> onClick;  // selection changed by mouse or keyboard
    void OnCommand(int code) override;
    void PlaceAt(const RECT& r) override;

    int Count() const;
    std::wstring Item(int index) const;  // throws the list's index error when out of range
    std::vector<std::wstring> Items() const;
    void Clear();
    void Add(const std::wstring& item);
    void SetItems(const std::vector<std::wstring>& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected item's text; throws "Index de liste hors limites (-1)" when none.
    std::wstring SelectedText() const;

  private:
    int columns_;
    int itemHeight_;
    int columnWidth_ = -1;
};

// Multi-line text box: vertical scroll bar only, lines wrap at the box's width.
class Memo : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        std::wstring text{};
    };
    explicit Memo(const CreateArgs& args);
    // The whole text, as shown. A box whose window is gone has no text to give: that is a
    // failure, never an empty text (the text is saved as a file).
    std::wstring Text() const override;
    void SetText(const std::wstring& text);
    void Clear() { SetText(L""); }
    // Adds the line at the end by the append rule; the text already there is not changed.
    void AppendLine(const std::wstring& line);
};

}  // namespace ui
