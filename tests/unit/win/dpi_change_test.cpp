// The window layer when the window moves to a monitor of another resolution: positions,
// fonts and image buttons follow the new DPI (Wine moves no window between monitors, so the
// move is simulated with the message Windows sends).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "controls/ImgButton.h"
#include "platform/Handles.h"
#include "tests/unit/win/MonitorChange.h"
#include "ui/Containers.h"
#include "ui/Form.h"
#include "ui/LeafControls.h"

namespace {

platform::OwnedBitmap MakeStrip(int width, int height) {
    const platform::ClientDC screen(nullptr);
    return platform::OwnedBitmap(CreateCompatibleBitmap(screen, width, height));
}

RECT RectInParent(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int FontHeight(HWND hwnd) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfHeight;
}

}  // namespace

TEST(DpiChange, PositionsFontsAndImageButtonsFollowTheNewResolution) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    ui::Form form(423, 292);
    form.CreateWindowHandle(L"DPI", nullptr);
    auto* band = form.Add<ui::Panel>({.parent = &form,
                                      .bounds = {0, 0, 423, 49},
                                      .id = 101,
                                      .align = ui::Align::Top,
                                      .color = RGB(75, 75, 75)});
    auto* label = form.Add<ui::Label>({.parent = band,
                                       .bounds = {166, 20, 105, 13},
                                       .id = 102,
                                       .caption = L"Temps de connexion :"});
    auto* button = form.Add<TImgBtn>(
        {.parent = band, .bounds = {380, 11, 36, 28}, .id = 103, .anchorRight = true});
    button->SetGlyph(MakeStrip(36, 112).Get());
    form.Show();

    const int after = MoveToMonitorAtOneAndAHalf(form);

    EXPECT_EQ(form.Dpi(), after);
    RECT bandRect = RectInParent(band->Handle());
    EXPECT_EQ(bandRect.bottom - bandRect.top, MulDiv(49, after, 96));
    RECT labelRect = RectInParent(label->Handle());
    EXPECT_EQ(labelRect.left, MulDiv(166, after, 96));
    EXPECT_EQ(labelRect.top, MulDiv(20, after, 96));
    EXPECT_EQ(FontHeight(label->Handle()), -MulDiv(11, after, 96));

    // The image button takes its frame times its scale factor and keeps its right margin.
    EXPECT_FLOAT_EQ(button->ScaleFactor(), static_cast<float>(after) / 96.0f);
    RECT buttonRect = RectInParent(button->Handle());
    EXPECT_EQ(buttonRect.right - buttonRect.left, imgbtn::ScaledSize(36, button->ScaleFactor()));
    EXPECT_EQ(buttonRect.bottom - buttonRect.top, imgbtn::ScaledSize(28, button->ScaleFactor()));
    RECT client;
    GetClientRect(band->Handle(), &client);
    EXPECT_EQ(client.right - buttonRect.left - MulDiv(36, after, 96), MulDiv(7, after, 96));
}
