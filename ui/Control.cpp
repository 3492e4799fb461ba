// The control base: placing, text, the host found through the parents, and the accessible text.
// Its window, and the tie between the two, is ControlWindow.cpp.
#include "ui/Control.h"

#include <utility>

namespace ui {

namespace {

// The host of a tree that no form holds. Nothing lays such a tree out or scales it, so its
// controls stay at their design places, at 96 dots per inch; and there is no tooltip control to
// show a hint, which stays the window text and the accessible name that the control gave it.
class NoHost final : public ControlHost {
  public:
    int Dpi() const override { return 96; }
    void AddTooltip(HWND, const std::wstring&) override {}
    HFONT Font(bool) const override { return nullptr; }
    void LayOut(Control&) override {}
    bool BeforeFirstShow() const override { return false; }
};

}  // namespace

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

Control::Control(const Placement& p)
    : parent_(p.parent),
      id_(p.id),
      design_(p.bounds),
      align_(p.align),
      anchorRight_(p.anchorRight) {
    if (parent_) parent_->children_.push_back(this);
}

ControlHost& Control::Host() const {
    for (Control* c = const_cast<Control*>(this); c; c = c->parent_) {
        if (auto* host = dynamic_cast<ControlHost*>(c)) return *host;
    }
    static NoHost none;
    return none;
}

HWND Control::ParentHandle() const { return parent_ ? parent_->Handle() : nullptr; }

void Control::SetAccessibleText(AccessibleText text) {
    accessible_ = std::move(text);
    answersReaders_ = true;
}

void Control::SetAccessibleName(std::wstring name) {
    AccessibleText text = accessible_;
    text.name = std::move(name);
    SetAccessibleText(std::move(text));
}

std::wstring Control::Text() const {
    int n = GetWindowTextLengthW(hwnd_);
    std::wstring text(n + 1, L'\0');
    n = GetWindowTextW(hwnd_, text.data(), n + 1);
    text.resize(n);
    return text;
}

void Control::SetText(const std::wstring& text) { SetWindowTextW(hwnd_, text.c_str()); }

void Control::SetVisible(bool visible) {
    const bool shown = (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != visible) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

bool Control::AlreadyPlaced(const RECT& r, bool positionOnly) {
    const bool same =
        placed_ && placedAt_.left == r.left && placedAt_.top == r.top &&
        (positionOnly || (placedAt_.right == r.right && placedAt_.bottom == r.bottom));
    placed_ = true;
    placedAt_ = r;
    return same;
}

void Control::PlaceAt(const RECT& r) {
    if (AlreadyPlaced(r, false)) return;
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Control::PlaceAtCreation(const wchar_t*) const {
    if (!parent_)
        return RECT{design_.left, design_.top, design_.left + design_.width,
                    design_.top + design_.height};
    if (!parent_->DocksChildren()) return parent_->ChildArea();
    const ControlHost& host = Host();
    RECT client;
    GetClientRect(parent_->hwnd_, &client);
    const Rect r = ui::PlaceAtCreation({align_, design_, anchorRight_}, host.Dpi(),
                                       client.right - host.Scale(parent_->design_.width),
                                       client.bottom - host.Scale(parent_->design_.height));
    return RECT{r.left, r.top, r.right, r.bottom};
}

RECT Control::ChildArea() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r;
}

}  // namespace ui
