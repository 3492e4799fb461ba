// End-to-end: the window as drawn on the screen at 96 and 144 dots per inch, in each page,
// checked region by region rather than against a picture: the labels' texts are whole where
// they belong with only background around them, and the log pane holds no stale drawing after
// a long text, a confirmation box over it and "x". The screenshots go to the artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Harness.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

RECT ScreenRectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

struct LabelView {
    RECT place;  // on the screen
    std::wstring text;
};

// How much ink (0 none, 255 full) each pixel of `area` (screen coordinates) carries when these
// labels are drawn as the window draws labels: Tahoma of 8 points at the screen's resolution, from
// the label's top left corner, on a plain background. The text is drawn here, by the same system,
// so the expectation follows the font's real shapes.
std::vector<int> ExpectedInk(const RECT& area, const std::vector<LabelView>& labels, int dpi) {
    std::vector<COLORREF> picture = DrawnPixels(Width(area), Height(area), [&](HDC dc) {
        RECT all{0, 0, Width(area), Height(area)};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        LOGFONTW lf{};
        lf.lfHeight = -MulDiv(11, dpi, 96);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcscpy(lf.lfFaceName, L"Tahoma");
        const platform::OwnedFont font(CreateFontIndirectW(&lf));
        const platform::SelectedObject selected(dc, font.Get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        for (const LabelView& label : labels) {
            RECT r = label.place;
            OffsetRect(&r, -area.left, -area.top);
            DrawTextW(dc, label.text.c_str(), int(label.text.size()), &r,
                      DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        }
    });
    std::vector<int> ink;
    for (COLORREF c : picture)
        ink.push_back(255 - std::min({GetRValue(c), GetGValue(c), GetBValue(c)}));
    return ink;
}

// Compares the screen in `area` with the labels' expected ink: every pixel of ink differs
// from the background (text clipped by a neighbour fails here), every other pixel is the
// background (stale or misplaced drawing fails here). Faint anti-aliased edges are left out.
std::string CompareLabels(const RECT& area, const std::vector<LabelView>& labels, int dpi,
                          COLORREF background) {
    std::vector<int> ink = ExpectedInk(area, labels, dpi);
    // Pixels next to ink may carry the edge of a glyph in either picture.
    const int width = Width(area), height = Height(area);
    auto nearInk = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                    ink[size_t(ny) * width + nx] > 0)
                    return true;
            }
        return false;
    };
    std::vector<COLORREF> screen = ScreenPixels(area);
    if (screen.size() != ink.size()) return "cannot read the screen";
    int missing = 0, stray = 0;
    POINT firstMissing{-1, -1}, firstStray{-1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const bool plain = Near(screen[i], background, 24);
            if (ink[i] > 128 && plain) {
                if (!missing++) firstMissing = {area.left + x, area.top + y};
            } else if (ink[i] == 0 && !plain && !nearInk(x, y)) {
                if (!stray++) firstStray = {area.left + x, area.top + y};
            }
        }
    if (missing == 0 && stray == 0) return "";
    std::ostringstream out;
    out << missing << " pixels of text missing (first at " << firstMissing.x << ","
        << firstMissing.y << "), " << stray << " stray pixels (first at " << firstStray.x << ","
        << firstStray.y << ")";
    return out.str();
}

// The region of the container that holds these labels with a margin, in screen coordinates; a
// label's line reaches below its place by the font's descent.
RECT AreaAround(const std::vector<LabelView>& labels, const RECT& container, int dpi) {
    RECT area = labels.front().place;
    for (const LabelView& l : labels) UnionRect(&area, &area, &l.place);
    const int margin = MulDiv(3, dpi, 96);
    InflateRect(&area, margin, margin);
    area.bottom += MulDiv(4, dpi, 96);
    IntersectRect(&area, &area, &container);
    return area;
}

struct Screen : ::testing::TestWithParam<int> {
    int dpi = GetParam();
};

}  // namespace

TEST_P(Screen, LabelsWholeAndLogPaneCleanInEachPage) {
    ScreenDpi screenDpi{DWORD(dpi)};
    ProgramFolder folder;
    Program program(folder.Exe());
    HWND form = program.WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    auto control = [&](int id) {
        HWND hwnd = FindControl(form, id);
        EXPECT_NE(hwnd, nullptr) << "no control " << id;
        return hwnd;
    };
    auto label = [&](int id) { return LabelView{ScreenRectOf(control(id)), TextOf(control(id))}; };
    const std::wstring prefix = L"screen-" + std::to_wstring(dpi) + L"dpi-";

    // The band's labels: the clock label sits across the lower edge of "Temps de connexion :".
    const std::vector<LabelView> band = {label(IDC_entref_lbl), label(IDC_Label3),
                                         label(IDC_Label2)};
    const RECT bandArea = AreaAround(band, ScreenRectOf(control(IDC_Panel3)), dpi);
    const COLORREF bandColour = RGB(75, 75, 75);
    // The labels of Outils, once the page has made them at its first show.
    std::vector<LabelView> tools;
    RECT toolsArea{};

    HWND pages = control(IDC_PageControl1);
    const int pageIds[] = {IDC_Tab_zet, IDC_tab_repeteur, IDC_TabSheet1};
    const wchar_t* pageNames[] = {L"standard", L"avance", L"outils"};
    for (int page : {0, 1, 2}) {
        SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
        ClickTab(pages, page);
        // A page's window is made at its first show.
        ASSERT_TRUE(WaitUntil(
            [&] { return IsWindowVisible(FindControl(form, pageIds[page])) != FALSE; }, 5s));
        if (page == 2) {
            tools = {label(IDC_Label1), label(IDC_Label8)};
            toolsArea = AreaAround(tools, ScreenRectOf(control(IDC_TabSheet1)), dpi);
        }
        std::string band_result, tools_result;
        WaitUntil(
            [&] {
                band_result = CompareLabels(bandArea, band, dpi, bandColour);
                tools_result =
                    page == 2 ? CompareLabels(toolsArea, tools, dpi, GetSysColor(COLOR_BTNFACE))
                              : "";
                return band_result.empty() && tools_result.empty();
            },
            5s);
        Screenshot(prefix + pageNames[page] + L".png");
        EXPECT_EQ(band_result, "") << "labels of the top band";
        EXPECT_EQ(tools_result, "") << "labels of the page Outils";
    }

    // The log pane: a long text as the download puts it there, the confirmation box over the
    // pane, the save, then "x": the pane must be blank, whatever was drawn over it before.
    ClickTab(pages, 0);
    HWND memo = control(IDC_Memo2);
    std::wstring text = L"[techniciens]\r\n";
    for (int i = 1; i <= 60; ++i) text += L"Technicien " + std::to_wstring(i) + L"=x\r\n";
    SendMessageW(memo, WM_SETTEXT, 0, LPARAM(text.c_str()));
    SendMessageW(memo, EM_SETSEL, WPARAM(text.size()), LPARAM(text.size()));
    SendMessageW(memo, EM_SCROLLCARET, 0, 0);
    ClickButton(control(IDC_Button3));
    auto box = WaitForMessageBox(program.Pid());
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(PressMessageBoxButton(*box, L"&Oui"));
    ASSERT_TRUE(WaitUntil([&] { return MessageBoxes(program.Pid()).empty(); }, 10s));
    ClickButton(control(IDC_Button1));
    ASSERT_TRUE(WaitUntil([&] { return TextOf(memo).empty(); }, 5s));

    RECT pane{};
    GetClientRect(memo, &pane);
    MapWindowPoints(memo, HWND_DESKTOP, reinterpret_cast<POINT*>(&pane), 2);
    const COLORREF paneColour = GetSysColor(COLOR_WINDOW);
    // The caret may blink at the start of the first line.
    const RECT caret{pane.left, pane.top, pane.left + MulDiv(4, dpi, 96),
                     pane.top + MulDiv(16, dpi, 96)};
    int stale = 0;
    POINT firstStale{-1, -1};
    WaitUntil(
        [&] {
            std::vector<COLORREF> pixels = ScreenPixels(pane);
            stale = 0;
            for (int y = 0; y < Height(pane); ++y)
                for (int x = 0; x < Width(pane); ++x) {
                    POINT at{pane.left + x, pane.top + y};
                    if (PtInRect(&caret, at) ||
                        Near(pixels[size_t(y) * Width(pane) + x], paneColour))
                        continue;
                    if (!stale++) firstStale = at;
                }
            return stale == 0;
        },
        5s);
    Screenshot(prefix + L"log-cleared.png");
    EXPECT_EQ(stale, 0) << "pixels drawn in the cleared log pane, the first at " << firstStale.x
                        << "," << firstStale.y;
    EXPECT_TRUE(program.CloseAndWait());
}

// Tab onto "Lancer la kalvane": the dotted focus rectangle appears inside the button's border,
// at the inset scaled to the screen, and the face elsewhere stays as it was; Tab away takes it
// off again.
TEST_P(Screen, ImageButtonReachedByTabShowsTheFocusRectangle) {
    ScreenDpi screenDpi{DWORD(dpi)};
    ProgramFolder folder;
    Program program(folder.Exe());
    HWND form = program.WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    HWND button = FindControl(form, IDC_connect_quindo);
    ASSERT_NE(button, nullptr);
    POINT spot{MulDiv(320, dpi, 96), MulDiv(8, dpi, 96)};
    ClientToScreen(form, &spot);
    ASSERT_TRUE(MouseMove(spot.x, spot.y)) << "xdotool cannot be run";

    const RECT area = ScreenRectOf(button);
    const int width = Width(area), height = Height(area);
    // The button as drawn once the window has settled: the same twice over a moment.
    std::vector<COLORREF> unfocused;
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<COLORREF> before = ScreenPixels(area);
        Sleep(300ms);
        unfocused = ScreenPixels(area);
        return before == unfocused;
    }));
    ASSERT_TRUE(TabUntilFocused(button));
    // Pixels that changed, on the inset rectangle's outline and elsewhere. The inset is 3 pixels
    // scaled as the button scales its sizes, a half going to the even neighbour.
    const int inset = int(std::nearbyint(3 * dpi / 96.0));
    auto onOutline = [&](int x, int y) {
        const bool inX = x >= inset && x < width - inset, inY = y >= inset && y < height - inset;
        return (inX && (y == inset || y == height - inset - 1)) ||
               (inY && (x == inset || x == width - inset - 1));
    };
    int outline = 0, changedOnOutline = 0, changedElsewhere = 0;
    WaitUntil(
        [&] {
            const std::vector<COLORREF> focused = ScreenPixels(area);
            outline = changedOnOutline = changedElsewhere = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const size_t i = size_t(y) * width + x;
                    const bool changed = !Near(focused[i], unfocused[i], 24);
                    if (onOutline(x, y)) {
                        ++outline;
                        changedOnOutline += changed;
                    } else {
                        changedElsewhere += changed;
                    }
                }
            // The dotted line changes every other pixel of the outline.
            return changedOnOutline * 3 >= outline && changedElsewhere == 0;
        },
        5s);
    Screenshot(L"imgbtn-focused-" + std::to_wstring(dpi) + L"dpi.png");
    EXPECT_GE(changedOnOutline * 3, outline) << changedOnOutline << " of " << outline;
    EXPECT_EQ(changedElsewhere, 0);

    ASSERT_TRUE(PressKeys(L"Tab"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<COLORREF> now = ScreenPixels(area);
            for (size_t i = 0; i < now.size(); ++i)
                if (!Near(now[i], unfocused[i], 24)) return false;
            return true;
        },
        5s))
        << "the focus rectangle stayed after Tab";
    EXPECT_TRUE(program.CloseAndWait());
}

INSTANTIATE_TEST_SUITE_P(Dpi, Screen, ::testing::Values(96, 144),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });
