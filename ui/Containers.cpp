// The controls that hold others: our own colour panel and tab sheet, which draw their labels,
// and the system's group box and tab control. Each hands its children's notifications to the
// form.
#include "ui/Containers.h"

#include <commctrl.h>

#include "ui/Guard.h"

namespace ui {

namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kPageClass[] = L"TTabSheet";

// The form clips its children, so a container clears its own inside.
LRESULT Erase(HWND hwnd, HDC dc, HBRUSH brush) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush);
    return 1;
}

// Labels are drawn by their container, over its own background, each within the place the
// layout gave it: two labels that overlap both show whole, and a label never paints a
// background of its own over a neighbour.
LRESULT PaintLabels(const Control& container) {
    const platform::PaintDC dc(container.Handle());
    SetBkMode(dc, TRANSPARENT);
    for (const Control* child : container.Children()) child->DrawOnContainer(dc);
    return 0;
}

}  // namespace

// ---- Panel -------------------------------------------------------------------------------------

Panel::Panel(const CreateArgs& args) : Control(PlacementOf(args)), color_(args.color) {
    RegisterClassOnce(kPanelClass);
    Create(kPanelClass, L"", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    designClientWidth_ = args.bounds.width;
    passesChildrenToForm_ = true;
}

// In its colour.
LRESULT Panel::OnEraseBackground(HDC dc) { return Erase(hwnd_, dc, Brush()); }

LRESULT Panel::OnPaint() { return PaintLabels(*this); }

HBRUSH Panel::Brush() {
    // A high-contrast theme's face colour replaces the panel's own, as its labels' text colour.
    if (!color_ || HighContrastOn()) return GetSysColorBrush(COLOR_BTNFACE);
    if (!brush_) brush_.Reset(CreateSolidBrush(*color_));  // made at the first paint
    return brush_.Get();
}

HBRUSH Panel::OnColorStatic(HDC dc, Control*) {
    if (!color_) return nullptr;
    SetBkMode(dc, TRANSPARENT);
    return Brush();
}

// ---- GroupBox -----------------------------------------------------------------------------------

namespace {

// Leaves the group's children out of what dc may draw on. The button class draws with its
// parent's clipping (CS_PARENTDC), which WS_CLIPCHILDREN does not change, so without this
// the frame and heading would be painted, or erased, over the log pane and its buttons, and
// stay there until those happened to repaint.
void ExcludeChildren(HWND group, HDC dc) {
    for (HWND child = GetWindow(group, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, group, reinterpret_cast<POINT*>(&r), 2);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
}

}  // namespace

GroupBox::GroupBox(const CreateArgs& args) : Control(PlacementOf(args)) {
    bold_ = true;
    Create(WC_BUTTONW, args.caption.c_str(), BS_GROUPBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
           WS_EX_CONTROLPARENT);
    designClientWidth_ = args.bounds.width;
    passesChildrenToForm_ = true;
}

LRESULT GroupBox::OnEraseBackground(HDC dc) {
    int saved = SaveDC(dc);
    ExcludeChildren(hwnd_, dc);
    Erase(hwnd_, dc, GetSysColorBrush(COLOR_BTNFACE));
    RestoreDC(dc, saved);
    return 1;
}

LRESULT GroupBox::OnPaint() {
    const platform::PaintDC dc(hwnd_);
    ExcludeChildren(hwnd_, dc);
    DefaultOf(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    return 0;
}

RECT GroupBox::ChildArea() const {
    // The caption band and the frame, as designed: 15 pixels above, 2 on the other sides.
    RECT r;
    GetClientRect(hwnd_, &r);
    const ControlHost& host = Host();
    r.left += host.Scale(2);
    r.top += host.Scale(15);
    r.right -= host.Scale(2);
    r.bottom -= host.Scale(2);
    return r;
}

// ---- PageControl and TabSheet -----------------------------------------------------------------

PageControl::PageControl(const CreateArgs& args) : Control(args) {
    Create(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
           WS_EX_CONTROLPARENT);
    passesChildrenToForm_ = true;
}

LRESULT PageControl::OnEraseBackground(HDC dc) {
    return Erase(hwnd_, dc, GetSysColorBrush(COLOR_BTNFACE));
}

// The arrow keys turn the page through PickPage, as Ctrl+Tab does, not through the tab
// control's own key handling. That one (Wine's, at least) moves the selection without moving
// the selected tab's pressed mark, and a tab control that finds the mark on a tab other than the
// selected one takes every later click on a tab header for a click of a multiple selection: the
// page no longer turns by mouse. TCM_SETCURSEL moves both.
LRESULT PageControl::OnKeyDown(KeyStroke stroke) {
    if (stroke.key != VK_LEFT && stroke.key != VK_RIGHT) return Default();
    const int next = ActivePage() + (stroke.key == VK_RIGHT ? 1 : -1);
    if (next >= 0 && next < PageCount()) PickPage(next);
    return 0;
}

void PageControl::PickPage(int index) {
    if (index == ActivePage()) return;
    SetActivePage(index);
    Guard(onChange);
}

bool PageControl::TurnPage(bool backward) {
    const int count = PageCount();
    if (count == 0) return true;
    const HWND focus = GetFocus();
    const bool focusOnPage = focus && focus != hwnd_ && IsChild(hwnd_, focus);
    PickPage((ActivePage() + (backward ? count - 1 : 1)) % count);
    if (focusOnPage && !IsWindowVisible(focus)) SetFocus(hwnd_);
    return true;
}

void PageControl::AddTab(const std::wstring& caption) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(hwnd_, TCM_INSERTITEMW, pages_.size(), reinterpret_cast<LPARAM>(&item));
}

void PageControl::AddPage(TabSheet* page) {
    pages_.push_back(page);
    ShowActivePage();
}

void PageControl::SetActivePage(int index) {
    SendMessageW(hwnd_, TCM_SETCURSEL, index, 0);
    ShowActivePage();
}

int PageControl::ActivePage() const {
    return static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0));
}

void PageControl::ShowActivePage() {
    const int active = ActivePage();
    if (active >= 0 && active < PageCount()) {
        // Made and filled hidden, then shown.
        TabSheet* page = pages_[active];
        page->MakeWindow();
        if (page->MakeContent()) Host().LayOut(*page);
    }
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[i]->Handle()) pages_[i]->SetVisible(i == active);
}

LRESULT PageControl::OnNotify(NMHDR* header) {
    if (header->code == TCN_SELCHANGE) {
        ShowActivePage();
        if (onChange) onChange();
    }
    return 0;
}

RECT PageControl::ChildArea() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    SendMessageW(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

void PageControl::PlaceAt(const RECT& r) {
    Control::PlaceAt(r);
    RECT area = ChildArea();
    // A page without a window yet is made in this area when it is first shown.
    for (TabSheet* page : pages_)
        if (page->Handle()) page->Control::PlaceAt(area);
}

// Pages are placed by their page control, not by docking.
TabSheet::TabSheet(const CreateArgs& args)
    : Control({.parent = args.parent,
               .bounds = {0, 0, args.designWidth, args.designHeight},
               .id = args.id}) {
    RegisterClassOnce(kPageClass);
    args.parent->AddTab(args.caption);
    designClientWidth_ = args.designWidth;
    passesChildrenToForm_ = true;
    args.parent->AddPage(this);
}

void TabSheet::MakeWindow() {
    if (!hwnd_) Create(kPageClass, L"", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, false);
}

bool TabSheet::MakeContent() {
    if (!makeContent) return false;
    const std::function<void()> make = std::move(makeContent);
    makeContent = nullptr;
    make();
    return true;
}

// In the face colour.
LRESULT TabSheet::OnEraseBackground(HDC dc) {
    return Erase(hwnd_, dc, GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT TabSheet::OnPaint() { return PaintLabels(*this); }

}  // namespace ui
