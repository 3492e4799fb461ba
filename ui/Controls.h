// Our small window layer: one short class per control kind over the real Win32 control,
// with docking, anchors and per-monitor DPI scaling of positions and fonts.
// Positions are given at 96 dots per inch, as designed, and scaled by the form.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace ui {

enum class Align { None, Top, Bottom, Left, Right, Client };

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
};

class Form;
class Control;

// The control object behind a window of ours, or nullptr.
Control* ControlOf(HWND hwnd);
// Ties a window to its control object; nullptr unties it.
void BindControl(HWND hwnd, Control* control);

// A child control: a real window, its design bounds, its dock and anchors.
class Control {
public:
    Control(Control* parent, Bounds design, int id);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd_; }
    Control* Parent() const { return parent_; }
    Form& Owner() const;
    int Id() const { return id_; }

    Bounds design;
    Align align = Align::None;
    bool anchorRight = false;  // keeps its distance to the parent's right edge, not the left
    // Size of the client area at design time, for right anchors of children.
    int designClientWidth = 0;
    std::vector<Control*> children;

    std::wstring Text() const;
    void SetText(const std::wstring& text);
    void SetVisible(bool visible);

    // Called by the form with the scaled rectangle (in the parent's client coordinates).
    virtual void PlaceAt(const RECT& r);
    // The rectangle inside which this control's docked children are laid out.
    virtual RECT ChildArea() const;
    // Font chosen for this control; the bold flag selects the form's bold font.
    bool boldFont = false;
    bool usesFont = true;

    // Notifications routed by the form.
    virtual void OnCommand(int /*code*/) {}
    virtual LRESULT OnNotify(NMHDR*) { return 0; }
    // Colours for static-like children: return a brush, or nullptr for the default.
    virtual HBRUSH OnColorStatic(HDC, Control* /*child*/) { return nullptr; }
    // The monitor's resolution changed from oldDpi to newDpi.
    virtual void ChangeScale(int /*newDpi*/, int /*oldDpi*/) {}

protected:
    void Create(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle = 0);
    // Forwards child notifications of a system container control to the form.
    void ForwardNotifications();
    HWND ParentHandle() const;
    // True when the layout last put the control at r (at its top-left corner only, if
    // positionOnly); r becomes the control's place either way. Moving a window costs messages
    // and repaints, so a control already in place stays.
    bool AlreadyPlaced(const RECT& r, bool positionOnly);

    Control* parent_;
    int id_;
    HWND hwnd_ = nullptr;

private:
    // Where the control was created or the layout last put it.
    bool placed_ = false;
    RECT placedAt_{};
};

// Colour panel (our own class, painted in its colour, not the theme's background).
class Panel : public Control {
public:
    Panel(Control* parent, Bounds b, int id, COLORREF color, bool useColor);
    COLORREF color;
    bool useColor;
    HBRUSH Brush();
    HBRUSH OnColorStatic(HDC dc, Control* child) override;

private:
    HBRUSH brush_ = nullptr;
};

// A label as windowless labels are: its container draws its text over the container's own
// background, so overlapping labels never cover each other. Only our containers (Panel,
// TabSheet) hold labels.
class Label : public Control {
public:
    Label(Control* parent, Bounds b, int id, const std::wstring& caption, bool autoSize = false);
    COLORREF textColor = RGB(0, 0, 0);
    void SetCaption(const std::wstring& caption);
    void PlaceAt(const RECT& r) override;
    // Draws the text at the label's place on the container's device context.
    void DrawOn(HDC dc) const;
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

  private:
    RECT PlaceInContainer() const;
    void InvalidateInContainer() const;
    int LineHeight() const;
    // The font the label draws with: the form's, or the system's before the form sets one.
    HGDIOBJ TextFont() const { return font_ ? font_.Get() : GetStockObject(DEFAULT_GUI_FONT); }

    bool autoSize_;
    RECT lastPlace_{};
    platform::BorrowedFont font_;  // the form's, set by WM_SETFONT
};

// A picture that takes its bitmap's size; clicks are reported on button release.
class Image : public Control {
public:
    // The image owns the bitmap from then on.
    Image(Control* parent, Bounds b, int id, HBITMAP bitmap);
    std::function<void()> onClick;
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

private:
    platform::OwnedBitmap bitmap_;
    bool pressed_ = false;
};

class GroupBox : public Control {
public:
    GroupBox(Control* parent, Bounds b, int id, const std::wstring& caption);
    RECT ChildArea() const override;
};

class PushButton : public Control {
public:
    PushButton(Control* parent, Bounds b, int id, const std::wstring& caption);
    std::function<void()> onClick;
    void OnCommand(int code) override;
};

class CheckBox : public Control {
public:
    CheckBox(Control* parent, Bounds b, int id, const std::wstring& caption);
    bool Checked() const;
    void SetChecked(bool checked);
};

class ListBox : public Control {
public:
    ListBox(Control* parent, Bounds b, int id, int columns, int itemHeight);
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
    Memo(Control* parent, Bounds b, int id);
    // The whole text, as shown. A box whose window is gone has no text to give: that is a
    // failure, never an empty text (the text is saved as a file).
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    void Clear() { SetText(L""); }
    // Adds the line at the end by the append rule; the text already there is not changed.
    void AppendLine(const std::wstring& line);
};

class TabSheet;

class PageControl : public Control {
public:
    PageControl(Control* parent, Bounds b, int id);
    std::function<void()> onChange;  // the user picked another page
    void AddPage(TabSheet* page, const std::wstring& caption);
    void SetActivePage(int index);  // no change event
    int ActivePage() const;
    LRESULT OnNotify(NMHDR* header) override;
    RECT ChildArea() const override;
    void PlaceAt(const RECT& r) override;

private:
    void ShowActivePage();
    std::vector<TabSheet*> pages_;
};

class TabSheet : public Control {
public:
    TabSheet(PageControl* parent, int id, int designWidth, int designHeight);
};

}  // namespace ui
