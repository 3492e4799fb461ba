// The top-level form: owns the window, the fonts at the current DPI, the layout of its
// controls (docking and anchors), tooltips and timers, and its keyboard (FormKeyboard.cpp). It
// handles the notifications of all its controls, which its containers pass on, each handler
// under the error boundary (Guard.h). It is the host of its controls.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "ui/Control.h"

namespace ui {

class Form : public Control, public ControlHost {
  public:
    Form(int designClientWidth, int designClientHeight);
    ~Form() override;

    // Creates the (hidden) window; controls are created afterwards with this form as parent.
    void CreateWindowHandle(const std::wstring& caption, HICON icon);
    // Runs OnShow, centres the window on the virtual desktop and shows it.
    void Show();

    int Dpi() const override { return dpi_; }
    HFONT Font(bool bold) const override { return bold ? boldFont_.Get() : font_.Get(); }

    // Creates a control of kind T, keeps it alive for the form's lifetime and returns it:
    // Add<ListBox>({.parent = page, .bounds = {0, 0, 354, 77}, .id = 1, .columns = 2}).
    template <class T>
    T* Add(typename T::CreateArgs args) {
        auto control = std::make_unique<T>(std::move(args));
        T* raw = control.get();
        owned_.push_back(std::move(control));
        return raw;
    }

    // Positions and fonts of every control, at the current DPI.
    void Relayout();
    void LayOut(Control& container) override;
    void AddTooltip(HWND tool, const std::wstring& text) override;
    bool BeforeFirstShow() const override { return !shownOnce_; }

    // Timer: a period in milliseconds and the handler.
    class Timer {
      public:
        Timer(Form& form, UINT id, UINT interval) : form_(form), id_(id), interval_(interval) {}
        std::function<void()> onTimer;
        bool Enabled() const { return enabled_; }
        // Enabling a running timer does not restart its period.
        void SetEnabled(bool enabled);

      private:
        Form& form_;
        UINT id_;
        UINT interval_;
        bool enabled_ = false;
    };
    Timer* AddTimer(UINT interval);

    // Event handlers of the form itself.
    std::function<void()> onShow;
    std::function<void(bool& canClose)> onCloseQuery;
    std::function<void()> onClose;
    // Escape, wherever the focus is: it closes nothing in this window (HandleKeyboard), but may
    // stop what the window is doing.
    std::function<void()> onEscape;

    // A cursor shown over the whole window while the window works on in the background
    // (IDC_APPSTARTING), over every control that leaves its cursor to its parent; nullptr gives
    // each control its own again. Takes effect at once, not at the next move of the mouse.
    void SetBusyCursor(HCURSOR cursor);

    // The window's keyboard, offered every message of the thread's loops before it is
    // translated: Tab and Shift+Tab walk the tab stops, Ctrl+Tab and Ctrl+Shift+Tab turn the
    // pages, Enter clicks a focused button or check box, Escape runs onEscape. Unlike a dialog's
    // keys, none of them closes, hides or destroys anything. Once the keyboard moves the focus,
    // the focus is shown (keyboard cues). True when the message was a key of a form that it
    // handled.
    static bool HandleKeyboard(const MSG& msg);
    // Focus to the tab stop after (or before) the focused control, wrapping around. A text box
    // entered this way keeps its text unselected, with the caret at the end.
    void FocusNextControl(bool backward);
    // The controls that Tab visits, in order: depth first through the children, each in the
    // order it was added (those put last after the others), shown and enabled ones only (so of
    // the pages only the active one).
    std::vector<HWND> TabStops() const;

  protected:
    // The window class that the form registers; automation finds the window by it.
    virtual const wchar_t* ClassName() const { return L"TForm"; }

  private:
    // The top-level window's own messages, decoded, then those of every control.
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnSize(UINT sizing);
    // WM_WINDOWPOSCHANGED: at the window's first show, the windows its controls put off.
    LRESULT OnPositionChanged(const WINDOWPOS& position);
    LRESULT OnDpiChanged(int newDpi, const RECT& suggested);
    LRESULT OnTimer(UINT_PTR id);
    LRESULT OnActivate(int state, bool minimized);
    // WM_CLOSE: the close sequence (QueryClose, then CloseNow).
    LRESULT OnCloseRequest();
    LRESULT OnQueryEndSession();
    LRESULT OnEndSession(bool ending);
    LRESULT OnDestroy();
    LRESULT OnChildCommand(HWND child, int code) override;
    LRESULT OnChildNotify(NMHDR* header) override;
    LRESULT OnChildColor(HDC dc, HWND child) override;
    LRESULT OnNextDlgCtl(HWND control, bool backward) override;
    LRESULT OnSetCursor(int hitTest) override;
    // Asks onCloseQuery whether the window may close; a failure in it answers no. A request that
    // arrives while the question is being answered is the handler's to refuse (it waits with
    // messages flowing).
    bool QueryClose();
    // Runs onClose and destroys the window.
    void CloseNow();
    // A key pressed in target, a window of this form (HandleKeyboard).
    bool HandleKey(HWND target, KeyStroke stroke);
    void ShowKeyboardCues();
    // Ctrl+Tab: the next page of the control with pages that holds the focus, else of the first.
    void PickNextPage(bool backward);
    void FocusByKeyboard(HWND control);
    // Where the focus goes when the window becomes active again: back where it was, or to the
    // first tab stop.
    void RestoreFocus();
    void MakeFonts();
    // Sizes the window for its design client area at the current DPI, centred on the desktop.
    void PlaceCentred();
    // The window's rectangle at dpi_, its client area at the designed size, centred on the
    // desktop.
    RECT CentredRect(DWORD style, DWORD exStyle) const;
    // Makes the tooltip control and gives it the hints added so far.
    void CreateTooltips();
    void LayoutChildren(Control* container);
    void ApplyFonts(Control* control);

    int designClientHeight_;
    int dpi_ = 96;
    platform::OwnedFont font_, boldFont_;
    HWND tooltip_ = nullptr;
    std::vector<std::pair<HWND, std::wstring>>
        pendingTips_;  // hints added before the tooltip control
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<std::unique_ptr<Timer>> timers_;
    HWND savedFocus_ = nullptr;  // the focused control when the window was last deactivated
    bool shownOnce_ = false;
    HCURSOR busyCursor_ = nullptr;
};

// The DPI of a window; 96 where Windows cannot tell.
int DpiOfWindow(HWND hwnd);

}  // namespace ui
