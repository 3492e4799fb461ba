// End-to-end: an image button of the running window shows the frame of its state under the
// real mouse (xdotool): normal, hot on entering (with its hint), pressed, normal again when the
// pointer leaves while the button is held.
#include <gtest/gtest.h>

#include "Harness.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

// Rows compared from the top of the button: a tooltip may cover its lower edge.
constexpr int kComparedRows = 20;

// Which frame of the strip the button shows on the screen, or -1 when none matches.
int ShownFrame(const Picture& strip, const RECT& button) {
    const int frameHeight = strip.height / 4;
    RECT area = button;
    area.bottom = area.top + kComparedRows;
    std::vector<COLORREF> screen = ScreenPixels(area);
    if (screen.size() != size_t(strip.width) * kComparedRows) return -1;
    auto close = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 4 &&
               std::abs(GetGValue(a) - GetGValue(b)) <= 4 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 4;
    };
    for (int frame = 0; frame < 4; ++frame) {
        size_t matching = 0;
        for (int y = 0; y < kComparedRows; ++y)
            for (int x = 0; x < strip.width; ++x)
                matching += close(screen[size_t(y) * size_t(strip.width) + size_t(x)],
                                  strip.At(x, frame * frameHeight + y));
        if (matching * 100 >= screen.size() * 97) return frame;
    }
    return -1;
}

}  // namespace

TEST(ImageButton, ShowsTheFrameOfItsStateUnderTheRealMouse) {
    Picture strip = LoadBmp24(SourceDir() / L"resources" / L"glyph_download.bmp");
    ASSERT_EQ(strip.width, 36);
    ASSERT_EQ(strip.height, 112);

    ProgramFolder folder;
    Program program(folder.Exe());
    HWND form = program.WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    HWND button = FindControl(form, IDC_live_btn);
    ASSERT_NE(button, nullptr);
    SetForegroundWindow(form);
    RECT r{};
    GetWindowRect(button, &r);
    ASSERT_EQ(Width(r), 36);
    ASSERT_EQ(Height(r), 28);
    const int x = (r.left + r.right) / 2, y = r.top + 3;
    // A point of the band left of the button, on no other control that reacts.
    const int outsideX = r.left - 60;

    auto frameIs = [&](int expected) {
        return WaitUntil([&] { return ShownFrame(strip, r) == expected; }, 5s);
    };

    ASSERT_TRUE(MouseMove(0, 0)) << "xdotool cannot be run";
    EXPECT_TRUE(frameIs(0)) << "normal frame before the pointer comes; shown: "
                            << ShownFrame(strip, r);

    ASSERT_TRUE(MouseMove(x, y));
    EXPECT_TRUE(frameIs(1)) << "hot frame on entering; shown: " << ShownFrame(strip, r);
    // Resting on the button shows its hint.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (HWND tip : TopLevelWindows(program.Pid(), L"tooltips_class32"))
                if (TextOf(tip) == L"Mise à jour") return true;
            return false;
        },
        5s))
        << "no tooltip \"Mise à jour\"";

    ASSERT_TRUE(MouseDown());
    EXPECT_TRUE(frameIs(2)) << "pressed frame while held; shown: " << ShownFrame(strip, r);
    Screenshot(L"imgbtn-pressed.png");

    // Leaving while held shows the normal frame; releasing outside keeps it and clicks nothing.
    ASSERT_TRUE(MouseMove(outsideX, y));
    EXPECT_TRUE(frameIs(0)) << "normal frame after leaving; shown: " << ShownFrame(strip, r);
    ASSERT_TRUE(MouseUp());
    Sleep(300ms);
    EXPECT_EQ(ShownFrame(strip, r), 0);
    EXPECT_TRUE(MessageBoxes(program.Pid()).empty());

    ASSERT_TRUE(MouseMove(x, y));
    EXPECT_TRUE(frameIs(1)) << "hot frame on coming back; shown: " << ShownFrame(strip, r);
    ASSERT_TRUE(MouseMove(0, 0));
    EXPECT_TRUE(frameIs(0)) << "normal frame after leaving; shown: " << ShownFrame(strip, r);
}
