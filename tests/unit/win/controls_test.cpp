// The controls on their own: what a control takes from the window that holds it, the colours
// that the system's controls are given, and the label's width, which must be that of the text it
// draws.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/ImgButton.h"
#include "platform/Handles.h"
#include "tests/unit/win/MonitorChange.h"
#include "ui/Containers.h"
#include "ui/Form.h"
#include "ui/LeafControls.h"

namespace {

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
}

// The root of a control tree that is a plain top-level window, not a form.
class PlainWindow : public ui::Control {
  public:
    PlainWindow() : Control(ui::Placement{.bounds = {0, 0, 300, 200}}) {
        hwnd_ = CreateWindowExW(0, WC_STATICW, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~PlainWindow() override { DestroyWindow(hwnd_); }
};

// A control of a class of our own that notes every message that reaches its handlers.
class Recorder : public ui::Control {
  public:
    explicit Recorder(ui::Control* parent)
        : Control(ui::Placement{.parent = parent, .bounds = {0, 0, 20, 20}, .id = 7}) {
        RegisterClassOnce(L"TRecorder");
        Create(L"TRecorder", L"", 0);
    }
    bool Saw(UINT msg) const { return std::find(seen.begin(), seen.end(), msg) != seen.end(); }

  protected:
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(msg);
        return Control::Dispatch(msg, wParam, lParam);
    }

  private:
    std::vector<UINT> seen;
};

int Width(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r.right - r.left;
}

int TextWidth(HGDIOBJ font, const std::wstring& text) {
    const platform::ClientDC dc(nullptr);
    const platform::SelectedObject selected(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

}  // namespace

// Without a form above them, controls stay as designed: at 96 dots per inch, and a hint stays
// the button's text, with no tooltip to show it.
TEST(ControlHost, ATreeWithoutAFormIsShownAsDesigned) {
    InitControls();
    PlainWindow root;
    ASSERT_TRUE(root.Handle());
    EXPECT_EQ(root.Host().Dpi(), 96);

    ui::GroupBox group({.parent = &root, .bounds = {0, 0, 200, 100}, .id = 1, .caption = L"G"});
    const RECT area = group.ChildArea();
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, 15);
    EXPECT_EQ(area.right, 198);
    EXPECT_EQ(area.bottom, 98);

    ui::ListBox list({.parent = &group, .bounds = {2, 15, 100, 60}, .id = 2, .itemHeight = 13});
    list.PlaceAt(RECT{2, 15, 102, 75});
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0), 13);

    TImgBtn button({.parent = &group, .bounds = {120, 20, 36, 28}, .id = 3, .hint = L"Aide"});
    EXPECT_FLOAT_EQ(button.ScaleFactor(), 1.0f);
    EXPECT_EQ(button.Text(), L"Aide");
}

// A window of our own class is its control's from its first message on, creation included; a
// window of the system's, from its subclassing. Once the control has gone its window, which
// lives on until its parent goes, is nobody's: its messages get the default processing and
// never reach the control that is gone.
TEST(ControlTie, AWindowIsItsControlsFromItsCreationUntilTheControlGoes) {
    InitControls();
    PlainWindow root;
    auto own = std::make_unique<Recorder>(&root);
    auto system = std::make_unique<ui::CheckBox>(
        ui::CheckBox::CreateArgs{.parent = &root, .bounds = {0, 30, 80, 17}, .id = 8});
    EXPECT_TRUE(own->Saw(WM_NCCREATE));
    EXPECT_TRUE(own->Saw(WM_CREATE));
    EXPECT_EQ(ui::ControlOf(own->Handle()), own.get());
    EXPECT_EQ(ui::ControlOf(system->Handle()), system.get());
    EXPECT_EQ(ui::ControlOf(root.Handle()), nullptr);  // made without a control of ours

    const HWND windows[] = {own->Handle(), system->Handle()};
    own.reset();
    system.reset();
    for (HWND window : windows) {
        EXPECT_EQ(ui::ControlOf(window), nullptr);
        SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"encore"));
        wchar_t text[16] = {};
        GetWindowTextW(window, text, 16);
        EXPECT_STREQ(text, L"encore");
    }
}

// An autosized label is as wide as its text in the font it is drawn with: the system's before
// the form sets one, then the form's, at the window's resolution.
TEST(Label, IsAsWideAsItsTextInTheFontItDrawsWith) {
    InitControls();
    ui::Form form(423, 292);
    form.CreateWindowHandle(L"Label", nullptr);
    auto* band = form.Add<ui::Panel>(
        {.parent = &form, .bounds = {0, 0, 423, 49}, .id = 1, .align = ui::Align::Top});
    auto* label = form.Add<ui::Label>(
        {.parent = band, .bounds = {166, 4, 12, 13}, .id = 2, .caption = L"...", .autoSize = true});
    const std::wstring code = L"Code Client:000 WWW";

    // As the show handler sets it: before the form has given any font, and before the window
    // first shows, which makes the label's window at the label's place.
    label->SetCaption(code);
    EXPECT_EQ(label->Handle(), nullptr);
    EXPECT_EQ(label->Place().right - label->Place().left,
              TextWidth(GetStockObject(DEFAULT_GUI_FONT), code));

    form.Show();
    MoveToMonitorAtOneAndAHalf(form);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label->Handle(), WM_GETFONT, 0, 0));
    ASSERT_EQ(font, form.Font(false));
    EXPECT_EQ(Width(label->Handle()), TextWidth(font, code));
}

// The system's controls that draw on their parent's background ask it for their colours; their
// containers hand the question to the form: a coloured panel's children take its colour, the
// others the face colour.
TEST(ControlColours, StaticLikeControlsTakeTheirContainersColour) {
    InitControls();
    ui::Form form(423, 292);
    form.CreateWindowHandle(L"Couleurs", nullptr);
    auto* band = form.Add<ui::Panel>(
        {.parent = &form, .bounds = {0, 0, 423, 49}, .id = 1, .color = RGB(75, 75, 75)});
    auto* plain = form.Add<ui::Panel>({.parent = &form, .bounds = {0, 49, 423, 49}, .id = 2});
    auto* group = form.Add<ui::GroupBox>(
        {.parent = &form, .bounds = {0, 98, 423, 100}, .id = 3, .caption = L"Boite"});
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    const struct {
        ui::Control* control;
        UINT question;
        HBRUSH answer;
    } cases[] = {
        {form.Add<ui::CheckBox>({.parent = band, .bounds = {4, 4, 100, 17}, .id = 4}),
         WM_CTLCOLORSTATIC, band->Brush()},
        {form.Add<ui::CheckBox>({.parent = plain, .bounds = {4, 4, 100, 17}, .id = 5}),
         WM_CTLCOLORSTATIC, face},
        {group, WM_CTLCOLORSTATIC, face},
        {form.Add<ui::PushButton>({.parent = group, .bounds = {4, 20, 21, 13}, .id = 6}),
         WM_CTLCOLORBTN, face},
    };
    const platform::ClientDC dc(form.Handle());
    for (const auto& c : cases) {
        const LRESULT brush = SendMessageW(GetParent(c.control->Handle()), c.question,
                                           reinterpret_cast<WPARAM>(dc.Get()),
                                           reinterpret_cast<LPARAM>(c.control->Handle()));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), c.answer) << c.control->Id();
    }
}
