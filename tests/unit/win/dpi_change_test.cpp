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
    button->SetGlyph(MakeStrip(36, 112));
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

// A button made with its glyph, as the window makes its buttons, takes its frame's size at once
// and keeps following the resolution before it is ever painted; its frames are cut at its first
// paint, which shows the normal frame.
TEST(DpiChange, AButtonMadeWithItsGlyphIsSizedAtOnceAndPaintsItsFrameWhenFirstShown) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    // Four frames of 36 x 28, each of its own colour: normal, hot, pressed, disabled.
    platform::OwnedBitmap strip = MakeStrip(36, 112);
    {
        const platform::BitmapDC dc(nullptr, strip.Get());
        const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                    RGB(90, 90, 90)};
        for (int i = 0; i < 4; ++i) {
            const platform::OwnedBrush brush(CreateSolidBrush(colours[i]));
            RECT frame{0, 28 * i, 36, 28 * (i + 1)};
            FillRect(dc.Get(), &frame, brush.Get());
        }
    }
    ui::Form form(423, 292);
    form.CreateWindowHandle(L"DPI", nullptr);
    auto* page = form.Add<ui::Panel>({.parent = &form, .bounds = {0, 0, 423, 100}, .id = 101});
    page->SetVisible(false);
    auto* button = form.Add<TImgBtn>({.parent = page,
                                      .bounds = {10, 10, 36, 28},
                                      .id = 102,
                                      .glyph = std::move(strip),  // the button takes it over
                                      .transparent = false});
    RECT r = RectInParent(button->Handle());
    EXPECT_EQ(r.right - r.left, 36);
    EXPECT_EQ(r.bottom - r.top, 28);

    form.Show();
    const int after = MoveToMonitorAtOneAndAHalf(form);
    r = RectInParent(button->Handle());
    EXPECT_EQ(r.right - r.left, imgbtn::ScaledSize(36, button->ScaleFactor()));
    EXPECT_EQ(r.bottom - r.top, imgbtn::ScaledSize(28, button->ScaleFactor()));
    EXPECT_FLOAT_EQ(button->ScaleFactor(), static_cast<float>(after) / 96.0f);

    page->SetVisible(true);
    UpdateWindow(form.Handle());
    const platform::ClientDC dc(button->Handle());
    EXPECT_EQ(GetPixel(dc, (r.right - r.left) / 2, (r.bottom - r.top) / 2), RGB(200, 0, 0));
}
