// The controls that hold others: our own colour panel and tab sheet, which draw their labels,
// and the system's group box and tab control, subclassed. Each hands its children's
// notifications to the form.
#include "ui/Containers.h"

#include <commctrl.h>

#include "ui/Guard.h"
#include "ui/LeafControls.h"

namespace ui {

namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kPageClass[] = L"TTabSheet";

// Messages from a container's children that the form handles for them.
bool GoesToForm(UINT msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLOREDIT:
        case WM_DRAWITEM:
        // A child that takes the keyboard as in a dialog asks its parent, as it would ask the
        // dialog, for the next control and for the default button.
        case WM_NEXTDLGCTL:
        case DM_GETDEFID:
            return true;
        default:
            return false;
    }
}

LRESULT ToForm(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wParam, lParam);
}

// The form clips its children, so a container clears its own inside.
LRESULT Erase(HWND hwnd, WPARAM dc, HBRUSH brush) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(dc), &r, brush);
    return 1;
}

// Labels are drawn by their container, over its own background, each within the place the
// layout gave it: two labels that overlap both show whole, and a label never paints a
// background of its own over a neighbour.
LRESULT PaintLabels(HWND hwnd) {
    const platform::PaintDC dc(hwnd);
    if (Control* container = ControlOf(hwnd)) {
        SetBkMode(dc, TRANSPARENT);
        for (Control* child : container->Children()) {
            auto* label = dynamic_cast<Label*>(child);
            if (label && IsWindowVisible(label->Handle())) label->DrawOn(dc);
        }
    }
    return 0;
}

// A panel in its colour, a page in the face colour.
LRESULT EraseContainer(HWND hwnd, WPARAM dc) {
    auto* panel = dynamic_cast<Panel*>(ControlOf(hwnd));
    return Erase(hwnd, dc, panel ? panel->Brush() : GetSysColorBrush(COLOR_BTNFACE));
}

// A child asks its parent to close as it would ask a dialog (a multi-line text box on Escape):
// a part of the form never closes, only the form does, through its own close sequence.
bool IsCloseRequest(UINT msg) { return msg == WM_CLOSE; }

// Our own container classes, in their colour.
LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (GoesToForm(msg)) return ToForm(hwnd, msg, wParam, lParam);
    if (IsCloseRequest(msg)) return 0;
    if (msg == WM_ERASEBKGND) return EraseContainer(hwnd, wParam);
    if (msg == WM_PAINT) return PaintLabels(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// System containers (group box, page control), subclassed.
LRESULT CALLBACK ForwardingSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) {
    if (GoesToForm(msg)) return ToForm(hwnd, msg, wParam, lParam);
    if (IsCloseRequest(msg)) return 0;
    if (msg == WM_ERASEBKGND) return Erase(hwnd, wParam, GetSysColorBrush(COLOR_BTNFACE));
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// Subclass identifiers, one per purpose, so that a window may carry several.
enum SubclassId : UINT_PTR { kForwarding = 1, kGroupBox, kPageKeyboard };

// Hands the child notifications of a system container control to the form.
void ForwardNotifications(HWND container) {
    SetWindowSubclass(container, ForwardingSubclass, kForwarding, 0);
}

}  // namespace

// ---- Panel -------------------------------------------------------------------------------------

Panel::Panel(const CreateArgs& args) : Control(PlacementOf(args)), color_(args.color) {
    RegisterClassOnce(kPanelClass, ContainerProc);
    Create(kPanelClass, L"", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    designClientWidth_ = args.bounds.width;
}

HBRUSH Panel::Brush() {
    if (!color_) return GetSysColorBrush(COLOR_BTNFACE);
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

LRESULT EraseGroup(HWND group, HDC dc) {
    int saved = SaveDC(dc);
    ExcludeChildren(group, dc);
    Erase(group, reinterpret_cast<WPARAM>(dc), GetSysColorBrush(COLOR_BTNFACE));
    RestoreDC(dc, saved);
    return 1;
}

LRESULT PaintGroup(HWND group) {
    const platform::PaintDC dc(group);
    ExcludeChildren(group, dc);
    DefSubclassProc(group, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    return 0;
}

LRESULT CALLBACK GroupBoxSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR) {
    // clang-format off
    switch (msg) {
        case WM_ERASEBKGND: return EraseGroup(hwnd, reinterpret_cast<HDC>(wParam));
        case WM_PAINT:      return PaintGroup(hwnd);
    }
    // clang-format on
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

GroupBox::GroupBox(const CreateArgs& args) : Control(PlacementOf(args)) {
    Create(WC_BUTTONW, args.caption.c_str(), BS_GROUPBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
           WS_EX_CONTROLPARENT);
    ForwardNotifications(hwnd_);
    SetWindowSubclass(hwnd_, GroupBoxSubclass, kGroupBox, 0);
    bold_ = true;
    designClientWidth_ = args.bounds.width;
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
    ForwardNotifications(hwnd_);
    SetWindowSubclass(hwnd_, KeyboardSubclass, kPageKeyboard, 0);
}

// The arrow keys turn the page through PickPage, as Ctrl+Tab does, not through the tab
// control's own key handling. That one (Wine's, at least) moves the selection without moving
// the selected tab's pressed mark, and a tab control that finds the mark on a tab other than the
// selected one takes every later click on a tab header for a click of a multiple selection: the
// page no longer turns by mouse. TCM_SETCURSEL moves both.
LRESULT CALLBACK PageControl::KeyboardSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR, DWORD_PTR) {
    if (msg == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
        if (auto* self = dynamic_cast<PageControl*>(ControlOf(hwnd))) {
            const int next = self->ActivePage() + (wParam == VK_RIGHT ? 1 : -1);
            if (next >= 0 && next < self->PageCount()) self->PickPage(next);
            return 0;
        }
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void PageControl::PickPage(int index) {
    if (index == ActivePage()) return;
    SetActivePage(index);
    Guard(onChange);
}

void PageControl::PickNextPage(bool backward) {
    const int count = PageCount();
    if (count == 0) return;
    PickPage((ActivePage() + (backward ? count - 1 : 1)) % count);
}

void PageControl::AddPage(TabSheet* page, const std::wstring& caption) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(hwnd_, TCM_INSERTITEMW, pages_.size(), reinterpret_cast<LPARAM>(&item));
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
    int active = ActivePage();
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) pages_[i]->SetVisible(i == active);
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
    for (TabSheet* page : pages_) page->Control::PlaceAt(area);
}

// Pages are placed by their page control, not by docking.
TabSheet::TabSheet(const CreateArgs& args)
    : Control({.parent = args.parent,
               .bounds = {0, 0, args.designWidth, args.designHeight},
               .id = args.id}) {
    RegisterClassOnce(kPageClass, ContainerProc);
    Create(kPageClass, L"", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    designClientWidth_ = args.designWidth;
    args.parent->AddPage(this, args.caption);
}

}  // namespace ui
