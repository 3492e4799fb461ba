// The control kinds of our window layer, each over its real Win32 control.
#include "ui/Controls.h"

#include <commctrl.h>
#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/Failure.h"
#include "ui/Form.h"
#include "ui/LogText.h"

namespace ui {

namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kPageClass[] = L"TTabSheet";
constexpr wchar_t kImageClass[] = L"TImage";
constexpr wchar_t kLabelClass[] = L"TLabel";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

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

// Any control with its own accessible text answers the readers' question for its object.
LRESULT CALLBACK AccessibleSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) {
    if (msg == WM_GETOBJECT) {
        if (const LRESULT answer = AnswerGetObject(hwnd, wParam, lParam)) return answer;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// Subclass identifiers, one per purpose, so that a window may carry several.
enum SubclassId : UINT_PTR { kForwarding = 1, kGroupBox, kPageKeyboard, kAccessible };

void RegisterOnce(const wchar_t* name, WNDPROC proc, HCURSOR cursor) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(Instance(), name, &wc)) return;
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.hCursor = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

}  // namespace

// Kept in the process rather than as window properties: every message to our windows looks
// its control up, and a window property is a round trip to the window manager each time.
std::unordered_map<HWND, Control*>& Bindings() {
    static std::unordered_map<HWND, Control*> bindings;
    return bindings;
}

Control* ControlOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto found = Bindings().find(hwnd);
    return found == Bindings().end() ? nullptr : found->second;
}

void BindControl(HWND hwnd, Control* control) {
    if (!hwnd) return;
    if (control)
        Bindings()[hwnd] = control;
    else
        Bindings().erase(hwnd);
}

// ---- Control -------------------------------------------------------------------------------

Control::Control(const Placement& p)
    : parent_(p.parent),
      id_(p.id),
      design_(p.bounds),
      align_(p.align),
      anchorRight_(p.anchorRight) {
    if (parent_) parent_->children_.push_back(this);
}

Form& Control::Owner() const {
    const Control* c = this;
    while (c->parent_) c = c->parent_;
    return *static_cast<Form*>(const_cast<Control*>(c));
}

Control::~Control() {
    if (ControlOf(hwnd_) == this) BindControl(hwnd_, nullptr);
}

HWND Control::ParentHandle() const { return parent_ ? parent_->Handle() : nullptr; }

void Control::Create(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle) {
    hwnd_ =
        CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, design_.left,
                        design_.top, design_.width, design_.height, ParentHandle(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), Instance(), nullptr);
    BindControl(hwnd_, this);
    placed_ = hwnd_ != nullptr;
    placedAt_ =
        RECT{design_.left, design_.top, design_.left + design_.width, design_.top + design_.height};
}

void Control::ForwardNotifications() {
    SetWindowSubclass(hwnd_, ForwardingSubclass, kForwarding, 0);
}

void Control::SetAccessibleText(AccessibleText text) {
    accessible_ = std::move(text);
    SetWindowSubclass(hwnd_, AccessibleSubclass, kAccessible, 0);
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

RECT Control::ChildArea() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r;
}

// ---- Panel -------------------------------------------------------------------------------------

Panel::Panel(const CreateArgs& args) : Control(PlacementOf(args)), color_(args.color) {
    RegisterOnce(kPanelClass, ContainerProc, nullptr);
    Create(kPanelClass, L"", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    designClientWidth_ = args.bounds.width;
}

HBRUSH Panel::Brush() {
    if (!color_) return GetSysColorBrush(COLOR_BTNFACE);
    if (!brush_) brush_.Reset(CreateSolidBrush(*color_));  // made at the first paint
    return brush_.Get();
}

HBRUSH Panel::OnColorStatic(HDC dc, Control* child) {
    if (!color_) return nullptr;
    SetBkMode(dc, TRANSPARENT);
    if (auto* label = dynamic_cast<Label*>(child)) SetTextColor(dc, label->TextColor());
    return Brush();
}

// ---- Label --------------------------------------------------------------------------------------

// The label's window carries its text, font and place for the layout and for readers from
// outside; it draws nothing and lets the mouse through to its container, which draws it.
LRESULT CALLBACK Label::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Label*>(ControlOf(hwnd));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // clang-format off
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:      ValidateRect(hwnd, nullptr); return 0;
        case WM_NCHITTEST:  return HTTRANSPARENT;
        case WM_SETFONT:    return self->OnSetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        case WM_GETFONT:    return reinterpret_cast<LRESULT>(self->font_.Get());
        case WM_SETTEXT:    return self->OnSetText(lParam);
    }
    // clang-format on
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT Label::OnSetFont(HFONT font, bool redraw) {
    font_ = platform::BorrowedFont(font);
    if (redraw) InvalidateInContainer();
    return 0;
}

LRESULT Label::OnSetText(LPARAM text) {
    const LRESULT result = DefWindowProcW(hwnd_, WM_SETTEXT, 0, text);
    InvalidateInContainer();
    return result;
}

Label::Label(const CreateArgs& args)
    : Control(PlacementOf(args)), autoSize_(args.autoSize), textColor_(args.textColor) {
    RegisterOnce(kLabelClass, Proc, nullptr);
    Create(kLabelClass, args.caption.c_str(), 0, WS_EX_TRANSPARENT);
}

void Label::SetCaption(const std::wstring& caption) {
    SetText(caption);
    if (autoSize_) PlaceAt(lastPlace_);
}

RECT Label::PlaceInContainer() const {
    RECT r;
    GetWindowRect(hwnd_, &r);
    MapWindowPoints(HWND_DESKTOP, ParentHandle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Label::InvalidateInContainer() const {
    // Descenders may reach below a tight label: its whole line is redrawn.
    RECT r = PlaceInContainer();
    r.bottom = std::max(r.bottom, r.top + LineHeight());
    InvalidateRect(ParentHandle(), &r, TRUE);
}

int Label::LineHeight() const {
    const platform::ClientDC dc(ParentHandle());
    const platform::SelectedObject font(dc, TextFont());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return tm.tmHeight;
}

void Label::DrawOn(HDC dc) const {
    RECT r = PlaceInContainer();
    std::wstring text = Text();
    const platform::SelectedObject font(dc, TextFont());
    SetTextColor(dc, textColor_);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

void Label::PlaceAt(const RECT& r) {
    lastPlace_ = r;
    RECT place = r;
    if (autoSize_) {
        // The label sizes itself to its text in the current font.
        const platform::ClientDC dc(hwnd_);
        const platform::SelectedObject font(dc, font_.Get());
        std::wstring text = Text();
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        place.right = place.left + std::max<LONG>(size.cx, 1);
    }
    // The container draws the label: where it was and where it goes are drawn anew.
    InvalidateInContainer();
    Control::PlaceAt(place);
    InvalidateInContainer();
}

// ---- Image -------------------------------------------------------------------------------------

Image::Image(const CreateArgs& args) : Control(PlacementOf(args)), bitmap_(args.bitmap) {
    RegisterOnce(kImageClass, Proc, nullptr);
    Create(kImageClass, L"", 0);
    usesFont_ = false;
}

LRESULT CALLBACK Image::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Image*>(ControlOf(hwnd));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // clang-format off
    switch (msg) {
        case WM_PAINT:       return self->OnPaint();
        case WM_LBUTTONDOWN: return self->OnLeftButtonDown();
        case WM_LBUTTONUP:   return self->OnLeftButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    }
    // clang-format on
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT Image::OnPaint() {
    const platform::PaintDC dc(hwnd_);
    if (bitmap_) {
        RECT r;
        GetClientRect(hwnd_, &r);
        BITMAP bm{};
        GetObjectW(bitmap_.Get(), sizeof(bm), &bm);
        const platform::MemoryDC mem(dc, bitmap_.Get());
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    }
    return 0;
}

LRESULT Image::OnLeftButtonDown() {
    pressed_ = true;
    SetCapture(hwnd_);
    return 0;
}

LRESULT Image::OnLeftButtonUp(POINT at) {
    ReleaseCapture();
    RECT r;
    GetClientRect(hwnd_, &r);
    // A click is a press and a release both on the picture.
    const bool click = pressed_ && PtInRect(&r, at);
    pressed_ = false;
    if (click && onClick) Form::Guard(onClick);
    return 0;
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
    ForwardNotifications();
    SetWindowSubclass(hwnd_, GroupBoxSubclass, kGroupBox, 0);
    bold_ = true;
    designClientWidth_ = args.bounds.width;
}

RECT GroupBox::ChildArea() const {
    // The caption band and the frame, as designed: 15 pixels above, 2 on the other sides.
    RECT r;
    GetClientRect(hwnd_, &r);
    Form& form = Owner();
    r.left += form.Scale(2);
    r.top += form.Scale(15);
    r.right -= form.Scale(2);
    r.bottom -= form.Scale(2);
    return r;
}

// ---- PushButton ---------------------------------------------------------------------------------

PushButton::PushButton(const CreateArgs& args) : Control(PlacementOf(args)) {
    // Siblings clip each other: the group's buttons overlap the log pane's edge.
    Create(WC_BUTTONW, args.caption.c_str(), BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS);
    bold_ = args.bold;
    // What Windows' own object says of a button, said by ours wherever the system's says less.
    SetAccessibleText({.role = ROLE_SYSTEM_PUSHBUTTON, .defaultAction = kPressAction});
}

void PushButton::OnCommand(int code) {
    if (code == BN_CLICKED && onClick) onClick();
}

// ---- CheckBox -----------------------------------------------------------------------------------

CheckBox::CheckBox(const CreateArgs& args) : Control(PlacementOf(args)) {
    Create(WC_BUTTONW, args.caption.c_str(), BS_AUTOCHECKBOX | WS_TABSTOP);
    SetAccessibleText({.role = ROLE_SYSTEM_CHECKBUTTON});
}

bool CheckBox::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- ListBox ------------------------------------------------------------------------------------

ListBox::ListBox(const CreateArgs& args)
    : Control(PlacementOf(args)), columns_(args.columns), itemHeight_(args.itemHeight) {
    DWORD style = WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    style |= columns_ > 1 ? (LBS_MULTICOLUMN | WS_HSCROLL) : WS_VSCROLL;
    Create(WC_LISTBOXW, L"", style, WS_EX_CLIENTEDGE);
    SetAccessibleText({.role = ROLE_SYSTEM_LIST});
}

void ListBox::PlaceAt(const RECT& r) {
    Control::PlaceAt(r);
    int height = Owner().Scale(itemHeight_);
    if (SendMessageW(hwnd_, LB_GETITEMHEIGHT, 0, 0) != height)
        SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, height);
    int columnWidth = (r.right - r.left) / columns_;
    if (columns_ > 1 && columnWidth != columnWidth_) {
        columnWidth_ = columnWidth;
        SendMessageW(hwnd_, LB_SETCOLUMNWIDTH, columnWidth, 0);
    }
}

void ListBox::OnCommand(int code) {
    if (code == LBN_SELCHANGE && onClick) onClick();
}

int ListBox::Count() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)); }

std::wstring ListBox::Item(int index) const {
    if (index < 0 || index >= Count()) throw platform::Failure(platform::ListIndexError(index));
    auto n = SendMessageW(hwnd_, LB_GETTEXTLEN, index, 0);
    std::wstring text(n + 1, L'\0');
    n = SendMessageW(hwnd_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(n < 0 ? 0 : n);
    return text;
}

std::vector<std::wstring> ListBox::Items() const {
    std::vector<std::wstring> items;
    for (int i = 0, n = Count(); i < n; ++i) items.push_back(Item(i));
    return items;
}

void ListBox::Clear() { SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0); }

void ListBox::Add(const std::wstring& item) {
    SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void ListBox::SetItems(const std::vector<std::wstring>& items) {
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    Clear();
    for (const auto& item : items) Add(item);
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListBox::ItemIndex() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)); }

void ListBox::SetItemIndex(int index) { SendMessageW(hwnd_, LB_SETCURSEL, index, 0); }

std::wstring ListBox::SelectedText() const { return Item(ItemIndex()); }

// ---- Memo ---------------------------------------------------------------------------------------

Memo::Memo(const CreateArgs& args) : Control(PlacementOf(args)) {
    Create(
        WC_EDITW, L"",
        WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
        WS_EX_CLIENTEDGE);
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);  // no 32K limit: the pane edits whole files
    if (!args.text.empty()) SetText(args.text);
}

std::wstring Memo::Text() const {
    if (!hwnd_ || !IsWindow(hwnd_)) throw platform::Failure(L"La zone de texte n'existe plus");
    return Control::Text();
}

void Memo::SetText(const std::wstring& text) {
    SetWindowTextW(hwnd_, text.c_str());
    // The edit scrolls its old pixels to its new first line, and may have scrolled pixels that
    // were never its own (it draws with its parent's clipping): after a replacement or a
    // clear the whole pane, frame included, is drawn anew from its text.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void Memo::AppendLine(const std::wstring& line) {
    std::wstring added = TextToAppend(Control::Text(), line);
    int end = GetWindowTextLengthW(hwnd_);
    SendMessageW(hwnd_, EM_SETSEL, end, end);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

// ---- PageControl and TabSheet -----------------------------------------------------------------

PageControl::PageControl(const CreateArgs& args) : Control(args) {
    Create(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
           WS_EX_CONTROLPARENT);
    ForwardNotifications();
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
    Form::Guard(onChange);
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
    RegisterOnce(kPageClass, ContainerProc, nullptr);
    Create(kPageClass, L"", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
    designClientWidth_ = args.designWidth;
    args.parent->AddPage(this, args.caption);
}

}  // namespace ui
