// The window's Windows-free rules: the log pane's append rule, the connection clock, the band's
// contrast, the image button's states and size, and where the version is recorded.
#include <gtest/gtest.h>

#include "app/BandColours.h"
#include "app/Clock.h"
#include "app/VersionRecord.h"
#include "controls/ImgButtonState.h"
#include "ui/Contrast.h"
#include "ui/LogText.h"

TEST(LogPane, AppendRule) {
    struct Case {
        const wchar_t* current;
        const wchar_t* added;
    } cases[] = {
        {L"", L"line\r\n"},       // after "x": the line becomes the first line
        {L"\r\n", L"line\r\n"},   // the initial empty line: the line becomes the second
        {L"typed", L"\r\nline"},  // text left without a final break: a new line first
        {L"a\r\nb\r\n", L"line\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::TextToAppend(c.current, L"line"), c.added) << c.current;
    // Two appends after start: empty first line, then the two lines.
    std::wstring pane = L"\r\n";
    pane += ui::TextToAppend(pane, L"one");
    pane += ui::TextToAppend(pane, L"two");
    EXPECT_EQ(pane, L"\r\none\r\ntwo\r\n");
}

TEST(ConnectionClock, ElapsedText) {
    using clock_text::ElapsedText;
    using clock_text::TimeOfDay;
    const double start = TimeOfDay(10, 0, 0, 0);
    EXPECT_EQ(ElapsedText(start, start, L":"), L"00:00:00");
    EXPECT_EQ(ElapsedText(start, TimeOfDay(10, 0, 1, 999), L":"), L"00:00:01");  // truncated
    EXPECT_EQ(ElapsedText(TimeOfDay(23, 59, 50, 0), TimeOfDay(0, 0, 10, 0), L":"), L"00:00:20");
    EXPECT_EQ(ElapsedText(start, start + 1.0, L":"), L"00:00:00");  // 24 hours wrap
    EXPECT_EQ(ElapsedText(start, TimeOfDay(10, 1, 5, 0), L"."), L"00.01.05");
    EXPECT_EQ(ElapsedText(start, TimeOfDay(23, 59, 59, 0), L":"), L"13:59:59");
}

TEST(ConnectionClock, DurationText) {
    using clock_text::DurationText;
    EXPECT_EQ(DurationText(0, L":"), L"00:00:00");
    EXPECT_EQ(DurationText(65999, L"."), L"00.01.05");  // truncated
    EXPECT_EQ(DurationText(86399999, L":"), L"23:59:59");
    EXPECT_EQ(DurationText(86400000 + 3600000, L":"), L"01:00:00");  // as the clock, one day wraps
}

TEST(BandContrast, TheWordsOnTheBandAreReadable) {
    using ui::ContrastRatio;
    // The formula at its ends and at the band's old black text (2.4:1, below the minimum).
    EXPECT_NEAR(ContrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0x808080, 0x808080), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0x000000, band_colours::Band), 2.4, 0.05);
    EXPECT_NEAR(ContrastRatio(0x0000FF, 0xFFFFFF), 4.0, 0.01);  // pure red on white
    EXPECT_DOUBLE_EQ(ContrastRatio(0x0000FF, 0xFF0000), ContrastRatio(0xFF0000, 0x0000FF));
    EXPECT_GE(ContrastRatio(band_colours::Text, band_colours::Band), ui::MinimumTextContrast);
}

TEST(ImageButton, FramesFollowState) {
    using imgbtn::Frame;
    using imgbtn::State;
    EXPECT_EQ(imgbtn::FrameToShow(true, State::Normal), Frame::Up);
    EXPECT_EQ(imgbtn::FrameToShow(true, State::Pressed), Frame::Down);
    EXPECT_EQ(imgbtn::FrameToShow(true, State::Hot), Frame::Hot);
    EXPECT_EQ(imgbtn::FrameToShow(false, State::Hot), Frame::Disabled);
}

TEST(ImageButton, MouseTransitions) {
    using imgbtn::State;
    EXPECT_EQ(imgbtn::AfterMouseDown(State::Hot, true), State::Pressed);
    EXPECT_EQ(imgbtn::AfterMouseDown(State::Hot, false),
              State::Hot);  // other buttons: no change
    EXPECT_EQ(imgbtn::AfterMouseUp(true, true), State::Hot);
    EXPECT_EQ(imgbtn::AfterMouseUp(true, false), State::Normal);  // pointer already left
    EXPECT_EQ(imgbtn::AfterMouseUp(false, true), State::Normal);  // right button inside
}

TEST(ImageButton, SizeFollowsGlyphAndScale) {
    EXPECT_EQ(imgbtn::FrameHeight(112), 28);
    EXPECT_EQ(imgbtn::FrameHeight(113), 28);  // the bottom row is never shown
    EXPECT_EQ(imgbtn::ScaledSize(28, 1.0f), 28);
    EXPECT_EQ(imgbtn::ScaledSize(28, 1.5f), 42);
    EXPECT_EQ(imgbtn::ScaledSize(36, 1.5f), 54);
    EXPECT_EQ(imgbtn::ScaledSize(5, 1.5f), 8);   // 7.5: the even neighbour
    EXPECT_EQ(imgbtn::ScaledSize(7, 1.5f), 10);  // 10.5: the even neighbour
}

TEST(ImageButton, OneExtraPaintAfterEnabledChange) {
    imgbtn::RepaintHandshake a, b;
    EXPECT_FALSE(a.Painted(true));
    EXPECT_FALSE(b.Painted(false));
    // Buttons in different states painted in turn do not ask each other for repaints.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(a.Painted(true));
        EXPECT_FALSE(b.Painted(false));
    }
    EXPECT_TRUE(a.Painted(false));  // disabled: one more paint
    EXPECT_FALSE(a.Painted(false));
    EXPECT_TRUE(a.Painted(true));  // enabled again: one more paint
}

TEST(VersionRecord, PathAndKey) {
    EXPECT_EQ(version_record::PathFor(L"C:\\Outils\\Support\\kalvane.exe"),
              L"C:\\Outils\\Support\\..\\versions.ini");
    EXPECT_EQ(version_record::KeyFor(L"C:\\Outils\\Support\\kalvane.exe"), L"kalvane.exe");
    EXPECT_EQ(version_record::KeyFor(L"C:\\Aide.exe"), L"Aide.exe");
    EXPECT_EQ(version_record::PathFor(L"C:\\Aide.exe"), L"C:\\..\\versions.ini");
}
