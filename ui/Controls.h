// Our small window layer: one short class per control kind over the real Win32 control, each
// made from its CreateArgs, with docking, anchors and per-monitor DPI scaling of positions and
// fonts.
// Positions are given at 96 dots per inch, as designed, and scaled by the form.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "ui/Accessible.h"
#include "ui/Layout.h"

namespace ui {

class Form;
class Control;

// The control object behind a window of ours, or nullptr.
Control* ControlOf(HWND hwnd);
// Ties a window to its control object; nullptr unties it.
void BindControl(HWND hwnd, Control* control);

// Where a control goes: its container, its place as designed, its child-window identifier, and
// how it follows its container's size. Every kind's CreateArgs starts with these five, written
// out in each: a designated initialiser cannot name the members of a base.
struct Placement {
    Control* parent = nullptr;
    Bounds bounds{};
    int id = 0;
    Align align = Align::None;
    bool anchorRight = false;  // keeps its distance to the parent's right edge, not the left
};

template <class CreateArgs>
Placement PlacementOf(const CreateArgs& args) {
    return {args.parent, args.bounds, args.id, args.align, args.anchorRight};
}

// A child control: a real window, its design bounds, its dock and anchors.
class Control {
  public:
    explicit Control(const Placement& placement);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd_; }
    Control* Parent() const { return parent_; }
    Form& Owner() const;
    int Id() const { return id_; }

    // What the form's layout reads: the place as designed, dock and anchor, and the client
    // width at design time (for right anchors of children).
    const Bounds& Design() const { return design_; }
    Align Alignment() const { return align_; }
    bool AnchoredRight() const { return anchorRight_; }
    int DesignClientWidth() const { return designClientWidth_; }
    const std::vector<Control*>& Children() const { return children_; }
    // Font chosen for this control: none, or the form's normal or bold font.
    bool UsesFont() const { return usesFont_; }
    bool BoldFont() const { return bold_; }

    std::wstring Text() const;
    void SetText(const std::wstring& text);
    void SetVisible(bool visible);

    // Called by the form with the scaled rectangle (in the parent's client coordinates).
    virtual void PlaceAt(const RECT& r);
    // The rectangle inside which this control's docked children are laid out.
    virtual RECT ChildArea() const;

    // Notifications routed by the form.
    virtual void OnCommand(int /*code*/) {}
    virtual LRESULT OnNotify(NMHDR*) { return 0; }
    // Colours for static-like children: return a brush, or nullptr for the default.
    virtual HBRUSH OnColorStatic(HDC, Control* /*child*/) { return nullptr; }
    // The monitor's resolution changed from oldDpi to newDpi.
    virtual void ChangeScale(int /*newDpi*/, int /*oldDpi*/) {}

    // What screen readers are told of the control where the system's standard object says
    // otherwise (Accessible.h). Setting it makes the control answer WM_GETOBJECT.
    void SetAccessibleText(AccessibleText text);
    // The name alone, the rest as it was.
    void SetAccessibleName(std::wstring name);
    const AccessibleText& Accessible() const { return accessible_; }
    // The accessible state, given the standard object's: that one unless a kind knows better.
    virtual long AccessibleState(long standardState) const { return standardState; }
    // Runs the control's default action for a reader and gives the answer (an HRESULT); none
    // leaves the action to the standard object.
    virtual std::optional<long> DoAccessibleAction() { return std::nullopt; }

    // Tab visits the controls of a container in the order they were added, those put last
    // after all the others.
    void SetKeyboardOrderLast() { keyboardLast_ = true; }
    bool KeyboardOrderLast() const { return keyboardLast_; }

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
    Bounds design_;
    int designClientWidth_ = 0;
    bool bold_ = false;
    bool usesFont_ = true;

  private:
    Align align_;
    bool anchorRight_;
    bool keyboardLast_ = false;
    AccessibleText accessible_;
    std::vector<Control*> children_;
    // Where the control was created or the layout last put it.
    bool placed_ = false;
    RECT placedAt_{};
};

// Colour panel (our own class, painted in its colour, not the theme's background).
class Panel : public Control {
  public:
    struct CreateArgs {
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
        std::optional<COLORREF> color{};  // none: the system's face colour
    };
    explicit Panel(const CreateArgs& args);
    HBRUSH Brush();
    HBRUSH OnColorStatic(HDC dc, Control* child) override;

  private:
    std::optional<COLORREF> color_;
    platform::OwnedBrush brush_;
};

// A label as windowless labels are: its container draws its text over the container's own
// background, so overlapping labels never cover each other. Only our containers (Panel,
// TabSheet) hold labels.
class Label : public Control {
  public:
    struct CreateArgs {
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
        std::wstring caption{};
        bool autoSize = false;  // the width follows the text
        COLORREF textColor = RGB(0, 0, 0);
    };
    explicit Label(const CreateArgs& args);
    COLORREF TextColor() const { return textColor_; }
    void SetCaption(const std::wstring& caption);
    void PlaceAt(const RECT& r) override;
    // Draws the text at the label's place on the container's device context.
    void DrawOn(HDC dc) const;
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

  private:
    LRESULT OnSetFont(HFONT font, bool redraw);
    LRESULT OnSetText(LPARAM text);
    RECT PlaceInContainer() const;
    void InvalidateInContainer() const;
    int LineHeight() const;
    // The font the label draws with: the form's, or the system's before the form sets one.
    HGDIOBJ TextFont() const { return font_ ? font_.Get() : GetStockObject(DEFAULT_GUI_FONT); }

    bool autoSize_;
    COLORREF textColor_;
    RECT lastPlace_{};
    platform::BorrowedFont font_;  // the form's, set by WM_SETFONT
};

// A picture that takes its bitmap's size; clicks are reported on button release.
class Image : public Control {
  public:
    struct CreateArgs {
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
        HBITMAP bitmap = nullptr;  // the image's from then on
    };
    explicit Image(const CreateArgs& args);
    std::function<void()> onClick;
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

  private:
    LRESULT OnPaint();
    LRESULT OnLeftButtonDown();
    LRESULT OnLeftButtonUp(POINT at);

    platform::OwnedBitmap bitmap_;
    bool pressed_ = false;
};

class GroupBox : public Control {
  public:
    struct CreateArgs {
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
        std::wstring caption{};  // drawn in bold
    };
    explicit GroupBox(const CreateArgs& args);
    RECT ChildArea() const override;
};

class PushButton : public Control {
  public:
    struct CreateArgs {
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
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
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
        std::wstring caption{};
    };
    explicit CheckBox(const CreateArgs& args);
    bool Checked() const;
    void SetChecked(bool checked);
};

class ListBox : public Control {
  public:
    struct CreateArgs {
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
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
        Control* parent = nullptr;
        Bounds bounds{};
        int id = 0;
        Align align = Align::None;
        bool anchorRight = false;
        std::wstring text{};
    };
    explicit Memo(const CreateArgs& args);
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
    using CreateArgs = Placement;  // nothing of its own: the pages are added as tab sheets
    explicit PageControl(const CreateArgs& args);
    std::function<void()> onChange;  // the user picked another page
    void AddPage(TabSheet* page, const std::wstring& caption);
    void SetActivePage(int index);  // no change event
    int ActivePage() const;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The user picks the page: it is shown and onChange runs, as for a click on its tab.
    void PickPage(int index);
    // The page after (or before) the active one, around the ends, picked by the user.
    void PickNextPage(bool backward);
    static LRESULT CALLBACK KeyboardSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT OnNotify(NMHDR* header) override;
    RECT ChildArea() const override;
    void PlaceAt(const RECT& r) override;

  private:
    void ShowActivePage();
    std::vector<TabSheet*> pages_;
};

// A page of a page control, added as its last tab; the page control places it.
class TabSheet : public Control {
  public:
    struct CreateArgs {
        PageControl* parent = nullptr;
        int id = 0;
        std::wstring caption{};  // the tab's text
        int designWidth = 0, designHeight = 0;
    };
    explicit TabSheet(const CreateArgs& args);
};

}  // namespace ui
