// The base of every control of our window layer: a real child window with its place as
// designed, its dock and anchors, its tie to the window (made as the window is created), the host
// that a control asks for what only the window that holds it knows, and the handlers that the one
// window procedure of all controls calls, one per message (OnPaint, OnMouseMove...). Positions are
// given at 96 dots per inch, as designed, and scaled by the host.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/Accessible.h"
#include "ui/Layout.h"

namespace ui {

class Control;

// The control object behind a window of ours, or nullptr (a window of another thread, of
// another program, or one that is no control of ours).
Control* ControlOf(HWND hwnd);

// A key as WM_KEYDOWN and WM_KEYUP give it: decoded once, where the message is handed out.
struct KeyStroke {
    UINT key = 0;           // the virtual key
    bool repeated = false;  // the auto-repeat of a key held down
};
KeyStroke KeyStrokeOf(WPARAM wParam, LPARAM lParam);

// Whether the user chose a high-contrast theme: controls then draw in the system's colours
// (GetSysColor) in place of their own.
bool HighContrastOn();

// What a control needs of the window that holds its tree (the form): the resolution the
// controls are shown at, and hints for its tools.
class ControlHost {
  public:
    // Dots per inch of the window now.
    virtual int Dpi() const = 0;
    // A size as designed (at 96 dots per inch) at the window's resolution.
    int Scale(int designPixels) const { return ScaleToDpi(designPixels, Dpi()); }
    // Shows text as the hint of the tool's window, in place of the one it had.
    virtual void AddTooltip(HWND tool, const std::wstring& text) = 0;
    // The controls' normal or bold font at this resolution; none: the system's.
    virtual HFONT Font(bool bold) const = 0;
    // Fonts and places of the controls inside container, made after the window was laid out.
    virtual void LayOut(Control& container) = 0;
    // Whether the window has not been on the screen yet. Until it has, a control may put off a
    // window that only readers and other programs ask (a label's: its container draws it); the
    // host makes those windows when it first shows (MakePutOffWindow).
    virtual bool BeforeFirstShow() const = 0;

  protected:
    ~ControlHost() = default;
};

// Where a control goes: its container, its place as designed, its child-window identifier, and
// how it follows its container's size. Every kind's CreateArgs starts with these five as members of
// its own (UI_PLACEMENT_FIELDS): a designated initialiser cannot name the members of a base.
struct Placement {
    Control* parent = nullptr;
    Bounds bounds{};
    int id = 0;
    Align align = Align::None;
    bool anchorRight = false;  // keeps its distance to the parent's right edge, not the left
};

// The five fields of Placement as members of a CreateArgs of its own, at its head.
#define UI_PLACEMENT_FIELDS                \
    ::ui::Control* parent = nullptr;       \
    ::ui::Bounds bounds{};                 \
    int id = 0;                            \
    ::ui::Align align = ::ui::Align::None; \
    bool anchorRight = false;

template <class CreateArgs>
Placement PlacementOf(const CreateArgs& args) {
    return {args.parent, args.bounds, args.id, args.align, args.anchorRight};
}

// A child control: a real window, its design bounds, its dock and anchors, and what readers
// are told of it.
class Control : public AccessibleSource {
  public:
    explicit Control(const Placement& placement);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd_; }
    Control* Parent() const { return parent_; }
    int Id() const { return id_; }
    // The host of the control's tree: the control itself or its nearest parent that is one
    // (the form). A tree that no host holds is shown as designed, as Create placed it: at 96
    // dots per inch, without hints.
    ControlHost& Host() const;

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
    // Gives the window the font, unless it is the one given last (the window is made in its
    // font, and only the form gives it another).
    virtual void GiveFont(HFONT font, bool redraw);

    virtual std::wstring Text() const;
    void SetText(const std::wstring& text);
    virtual void SetVisible(bool visible);

    // Called by the form with the scaled rectangle (in the parent's client coordinates).
    virtual void PlaceAt(const RECT& r);
    // Where Create makes the window, made with `text`: where the layout will put it, as far as
    // the siblings made so far tell (PlaceAtCreation of Layout.h), so that the layout that
    // follows moves nothing. The pages of a control that places them fill its child area.
    virtual RECT PlaceAtCreation(const wchar_t* text) const;
    // The rectangle inside which this control's docked children are laid out.
    virtual RECT ChildArea() const;

    // Notifications of the control itself, routed by the form from its parent's messages.
    virtual void OnCommand(int /*code*/) {}
    virtual LRESULT OnNotify(NMHDR*) { return 0; }
    // Colours for static-like children (check boxes, group boxes, read-only text boxes): return
    // a brush, or nullptr for the default.
    virtual HBRUSH OnColorStatic(HDC, Control* /*child*/) { return nullptr; }
    // The monitor's resolution changed from oldDpi to newDpi.
    virtual void ChangeScale(int /*newDpi*/, int /*oldDpi*/) {}
    // Whether the form's docking places this control's children; a control that places them
    // itself (the pages of a page control) says no.
    virtual bool DocksChildren() const { return true; }
    // Ctrl+Tab: turns to the next (or previous) page, as the user would; false for a control
    // without pages.
    virtual bool TurnPage(bool /*backward*/) { return false; }
    // Draws the control on its container's context, for a control that its container draws
    // (a label); the others draw themselves.
    virtual void DrawOnContainer(HDC) const {}
    // Makes the window that the control put off until its window first showed, if any
    // (BeforeFirstShow).
    virtual void MakePutOffWindow() {}

    // What screen readers are told of the control where the system's standard object says
    // otherwise (Accessible.h). Setting it makes the control answer WM_GETOBJECT.
    void SetAccessibleText(AccessibleText text);
    // The name alone, the rest as it was.
    void SetAccessibleName(std::wstring name);
    const AccessibleText& Accessible() const override { return accessible_; }
    // The standard object's state and action, unless a kind knows better.
    long AccessibleState(long standardState) const override { return standardState; }
    std::optional<long> DoAccessibleAction() override { return std::nullopt; }

    // Tab visits the controls of a container in the order they were added, those put last
    // after all the others.
    void SetKeyboardOrderLast() { keyboardLast_ = true; }
    bool KeyboardOrderLast() const { return keyboardLast_; }

  protected:
    // Registers a window class of ours for this program, once, with the one window procedure of
    // the controls: by default redrawn whole on every change of size, with the arrow cursor.
    static void RegisterClassOnce(const wchar_t* className, UINT style = CS_HREDRAW | CS_VREDRAW,
                                  HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW));
    // Creates the window at PlaceAtCreation, in its font (usesFont_ and bold_ are set before),
    // shown unless `shown` is false.
    // A window of our own classes is tied to the control by its creation parameter, so that its
    // first message already reaches the handlers below; one of the system's classes is
    // subclassed with the control as the subclass's data, so that its messages too reach them
    // from then on.
    void Create(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle = 0,
                bool shown = true);
    HWND ParentHandle() const;

    // ---- Messages ----
    // Every window of a control, of our own classes and of the system's, has one window
    // procedure: it hands each message to the handler of that message below, under the name of
    // the message, with the message's parameters decoded. A handler that a kind does not
    // override gives the message to the window's default processing (Default), except where it
    // says otherwise. A window that answers more messages (the form) overrides Dispatch and
    // gives the others to this one.
    virtual LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnPaint() { return Default(); }
    virtual LRESULT OnEraseBackground(HDC) { return Default(); }
    virtual LRESULT OnHitTest() { return Default(); }
    // WM_SETCURSOR, with where the pointer is (HTCLIENT...).
    virtual LRESULT OnSetCursor(int /*hitTest*/) { return Default(); }
    virtual LRESULT OnMouseMove(POINT) { return Default(); }
    // WM_MOUSELEAVE, after TrackMouseEvent.
    virtual LRESULT OnLeave() { return Default(); }
    // The left button went down; the second press of a double click, in a class that asks for
    // double clicks, arrives with doubleClick.
    virtual LRESULT OnLeftButtonDown(POINT, bool /*doubleClick*/) { return Default(); }
    virtual LRESULT OnLeftButtonUp(POINT) { return Default(); }
    // The right or middle button.
    virtual LRESULT OnOtherButton(bool /*down*/) { return Default(); }
    virtual LRESULT OnKeyDown(KeyStroke) { return Default(); }
    virtual LRESULT OnKeyUp(KeyStroke) { return Default(); }
    virtual LRESULT OnGetDlgCode() { return Default(); }
    virtual LRESULT OnFocusChange(bool /*gained*/) { return Default(); }
    virtual LRESULT OnUpdateUiState() { return Default(); }
    virtual LRESULT OnSetFont(HFONT, bool /*redraw*/) { return Default(); }
    virtual LRESULT OnGetFont() { return Default(); }
    virtual LRESULT OnSetText(const wchar_t*) { return Default(); }
    // BM_CLICK: a click asked for by the keyboard or a reader.
    virtual LRESULT OnButtonClick() { return Default(); }
    // The notifications of the control's children (WM_COMMAND, WM_NOTIFY, WM_CTLCOLORSTATIC and
    // WM_CTLCOLORBTN) and a child's question for the next control (WM_NEXTDLGCTL: the control
    // to focus, or none and the direction), as a dialog would be asked. A container passes them
    // on to the form, which handles them for all (ForChildren).
    virtual LRESULT OnChildCommand(HWND /*child*/, int /*code*/) { return ForChildren(); }
    virtual LRESULT OnChildNotify(NMHDR*) { return ForChildren(); }
    virtual LRESULT OnChildColor(HDC, HWND /*child*/) { return ForChildren(); }
    virtual LRESULT OnNextDlgCtl(HWND /*control*/, bool /*backward*/) { return ForChildren(); }

    // The window's default processing of the message being handled (DefWindowProc, or the
    // system class's own procedure for a subclassed window).
    static LRESULT Default();
    // The window's default processing of another message, from inside a handler.
    static LRESULT DefaultOf(UINT msg, WPARAM wParam, LPARAM lParam);
    // A message of a child, for a container (passesChildrenToForm_) sent on to the form; for
    // any other control, the form included, given to Default.
    LRESULT ForChildren();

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
    HFONT givenFont_ = nullptr;
    bool passesChildrenToForm_ = false;  // a container: its children's messages go to the form

    // The window procedure of the classes of our own controls. A window created with its
    // control as parameter (lpCreateParams) is tied to it at once, and handles its creation.
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    // Unties the window from the control: its later messages, until it is destroyed, get the
    // window's default processing. For a window destroyed after its control.
    void Untie();

  private:
    friend Control* ControlOf(HWND hwnd);
    // The procedure of a system class's window subclassed for its control, which it is given
    // as its reference data.
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    // Whether the class was registered by RegisterClassOnce, with the controls' procedure.
    static bool IsOurClass(const wchar_t* className);
    LRESULT OnGetObject(WPARAM flags, LPARAM objectId);

    Align align_;
    bool anchorRight_;
    bool keyboardLast_ = false;
    AccessibleText accessible_;
    bool answersReaders_ = false;  // set with the accessible text
    std::vector<Control*> children_;
    // Where the control was created or the layout last put it.
    bool placed_ = false;
    RECT placedAt_{};
};

}  // namespace ui
