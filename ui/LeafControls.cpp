// The controls that hold no others, each over its real Win32 control.
#include "ui/LeafControls.h"

#include <commctrl.h>
#include <oleacc.h>
#include <utility>

#include <algorithm>

#include "platform/Failure.h"
#include "ui/Guard.h"
#include "ui/LogText.h"

namespace ui {

namespace {

constexpr wchar_t kImageClass[] = L"TImage";
constexpr wchar_t kLabelClass[] = L"TLabel";

}  // namespace

// ---- Label --------------------------------------------------------------------------------------

// The label's window carries its text, font and place for readers and for programs that ask
// from outside; it draws nothing and lets the mouse through to its container, which draws it.
LRESULT Label::OnPaint() {
    ValidateRect(hwnd_, nullptr);
    return 0;
}

LRESULT Label::OnSetFont(HFONT font, bool redraw) {
    font_ = platform::BorrowedFont(font);
    if (redraw) InvalidateInContainer();
    return 0;
}

LRESULT Label::OnSetText(const wchar_t* text) {
    // Asked of the window as well, from outside: the label shows what its window says.
    text_ = text ? text : L"";
    const LRESULT result = Default();
    InvalidateInContainer();
    return result;
}

Label::Label(const CreateArgs& args)
    : Control(PlacementOf(args)),
      autoSize_(args.autoSize),
      textColor_(args.textColor),
      endEllipsis_(args.endEllipsis),
      text_(args.caption),
      shown_(args.visible) {
    RegisterClassOnce(kLabelClass);
    // Placed where the layout will put it, in the font that the form is about to give it.
    lastPlace_ = Control::PlaceAtCreation(text_.c_str());
    HFONT font = usesFont_ ? Host().Font(bold_) : nullptr;
    place_ = Fitted(lastPlace_, text_, font ? font : TextFont());
    if (font) GiveFont(font, false);
    // Before the window is on the screen nobody can ask the label's window: it is made then.
    if (!Host().BeforeFirstShow()) MakeWindow();
}

void Label::MakeWindow() {
    if (!hwnd_) Create(kLabelClass, text_.c_str(), 0, WS_EX_TRANSPARENT, shown_);
}

RECT Label::PlaceAtCreation(const wchar_t*) const { return place_; }

void Label::GiveFont(HFONT font, bool redraw) {
    if (!font || font == givenFont_) return;
    givenFont_ = font;
    if (hwnd_) {
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
        return;
    }
    font_ = platform::BorrowedFont(font);
    if (redraw) InvalidateInContainer();
}

void Label::SetCaption(const std::wstring& caption) {
    if (hwnd_) {
        SetWindowTextW(hwnd_, caption.c_str());
    } else {
        text_ = caption;
        InvalidateInContainer();
    }
    if (autoSize_) PlaceAt(lastPlace_);
}

void Label::SetVisible(bool visible) {
    if (visible == shown_) return;
    shown_ = visible;
    if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
    InvalidateInContainer();
}

void Label::InvalidateInContainer() const {
    // Descenders may reach below a tight label: its whole line is redrawn.
    RECT r = place_;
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

void Label::DrawOnContainer(HDC dc) const {
    if (!shown_) return;
    RECT r = place_;
    const platform::SelectedObject font(dc, TextFont());
    // A high-contrast theme's pair: its text colour on the face colour its containers take.
    SetTextColor(dc, HighContrastOn() ? GetSysColor(COLOR_BTNTEXT) : textColor_);
    DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &r,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX |
                  (endEllipsis_ ? DT_END_ELLIPSIS : DT_NOCLIP));
}

RECT Label::Fitted(const RECT& r, const std::wstring& text, HGDIOBJ font) const {
    RECT place = r;
    if (autoSize_) {
        const platform::ClientDC dc(nullptr);
        const platform::SelectedObject selected(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        place.right = place.left + std::max<LONG>(size.cx, 1);
    }
    return place;
}

void Label::PlaceAt(const RECT& r) {
    lastPlace_ = r;
    // The label sizes itself to its text in the font it draws with.
    const RECT place = Fitted(r, text_, TextFont());
    if (EqualRect(&place, &place_)) return;
    // The container draws the label: where it was and where it goes are drawn anew.
    InvalidateInContainer();
    place_ = place;
    if (hwnd_)
        SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateInContainer();
}

// ---- Image -------------------------------------------------------------------------------------

Image::Image(CreateArgs args) : Control(PlacementOf(args)), bitmap_(std::move(args.bitmap)) {
    RegisterClassOnce(kImageClass);
    usesFont_ = false;
    place_ = Control::PlaceAtCreation(L"");
    if (!Host().BeforeFirstShow()) MakeWindow();
}

void Image::MakeWindow() {
    if (!hwnd_) Create(kImageClass, L"", 0);
}

void Image::PlaceAt(const RECT& r) {
    place_ = r;
    if (hwnd_) Control::PlaceAt(r);
}

LRESULT Image::OnPaint() {
    const platform::PaintDC dc(hwnd_);
    if (bitmap_) {
        RECT r;
        GetClientRect(hwnd_, &r);
        BITMAP bm{};
        GetObjectW(bitmap_.Get(), sizeof(bm), &bm);
        const platform::BitmapDC mem(dc, bitmap_.Get());
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    }
    return 0;
}

LRESULT Image::OnLeftButtonDown(POINT, bool) {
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
    if (click && onClick) Guard(onClick);
    return 0;
}

// ---- PushButton ---------------------------------------------------------------------------------

PushButton::PushButton(const CreateArgs& args) : Control(PlacementOf(args)) {
    bold_ = args.bold;
    // Siblings clip each other: the group's buttons overlap the log pane's edge.
    Create(WC_BUTTONW, args.caption.c_str(), BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS);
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
    int height = Host().Scale(itemHeight_);
    if (SendMessageW(hwnd_, LB_GETITEMHEIGHT, 0, 0) != height)
        SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, height);
    // The columns share the client area, inside the list's edge: columns cut from its outer
    // width overflow it, and the scroll bar that then appears takes the height of a row.
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int columnWidth = client.right / columns_;
    if (columns_ > 1 && columnWidth != columnWidth_) {
        columnWidth_ = columnWidth;
        SendMessageW(hwnd_, LB_SETCOLUMNWIDTH, columnWidth, 0);
        // A scroll bar shown for the old columns keeps the height of a row, so the items would
        // still overflow: the list decides again without it, and shows it only if they do.
        ShowScrollBar(hwnd_, SB_HORZ, FALSE);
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
    // Made with its text: a window that was never drawn has nothing to draw anew.
    Create(
        WC_EDITW, args.text.c_str(),
        WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
        WS_EX_CLIENTEDGE);
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);  // no 32K limit: the pane edits whole files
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

}  // namespace ui
