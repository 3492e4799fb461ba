// The top-level form: owns the window, the fonts at the current DPI, the layout of its
// controls (docking and anchors), tooltips and timers, and the one place where failures that
// escape a handler are caught and shown in the default error box.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Controls.h"

namespace ui {

class Form : public Control {
public:
    Form(int designClientWidth, int designClientHeight);
    ~Form() override;

    // Creates the (hidden) window; controls are created afterwards with this form as parent.
    void CreateWindowHandle(const std::wstring& caption, HICON icon);
    // Runs OnShow, centres the window on the virtual desktop and shows it.
    void Show();

    int Dpi() const { return dpi_; }
    int Scale(int designPixels) const { return MulDiv(designPixels, dpi_, 96); }
    HFONT Font(bool bold) const { return bold ? boldFont_ : font_; }

    // Keeps a control alive for the form's lifetime and returns it.
    template <class T, class... Args>
    T* Add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = control.get();
        owned_.push_back(std::move(control));
        return raw;
    }

    // Positions and fonts of every control, at the current DPI.
    void Relayout();
    void AddTooltip(HWND tool, const std::wstring& text);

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

    // Runs a handler; a failure that escapes it is shown by the default error box.
    static void Guard(const std::function<void()>& handler);

    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    bool QueryClose();
    void MakeFonts();
    // Sizes the window for its design client area at the current DPI, centred on the desktop.
    void PlaceCentred();
    // Makes the tooltip control and gives it the hints added so far.
    void CreateTooltips();
    void LayoutChildren(Control* container);
    void ApplyFonts(Control* control);

    int designClientHeight_;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HWND tooltip_ = nullptr;
    std::vector<std::pair<HWND, std::wstring>> pendingTips_;  // hints added before the tooltip control
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<std::unique_ptr<Timer>> timers_;
    bool closing_ = false;  // the close question is being answered
};

// The DPI of a window; 96 where Windows cannot tell.
int DpiOfWindow(HWND hwnd);

}  // namespace ui
