// End-to-end: after "Lancer la kalvane" the WinVNC.exe stand-in connects out to the technician's
// viewer, which sees the customer's screen with the build's password and whose click reaches
// Kalvane's window; a wrong password is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Harness.h"
#include "Scramble.h"
#include "Technician.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

// Kalvane started in a program folder whose directory names one technician, "Albert", at
// 127.0.0.1::port, with its window up and its startup done (the address line in the log pane),
// so that the window holds still.
struct Started {
    explicit Started(uint16_t port) {
        WriteFileBytes(
            folder.ProgramDir() / L"kalvane.ini",
            "[techniciens]\r\nAlbert=" + Scramble("127.0.0.1::" + std::to_string(port)) + "\r\n");
        program.emplace(folder.Exe());
        form = program->WaitForMainWindow();
        if (!form) return;
        HWND log = FindControl(form, IDC_Memo2);
        EXPECT_TRUE(
            WaitUntil([&] { return TextOf(log).find(L"Adresse IP:") != std::wstring::npos; }));
        Sleep(500ms);  // the last paint
    }
    // "Lancer la kalvane": the server connects out to Albert's viewer.
    void Connect() { ClickImageButton(FindControl(form, IDC_connect_quindo)); }
    ProgramFolder folder;
    std::optional<Program> program;
    HWND form = nullptr;
};

// The screen as X shows it, through ImageMagick, in a 24-bit BMP.
Picture ScreenFromX(const std::wstring& name) {
    const fs::path file = ArtifactsDir() / name;
    RunUnix(L"/usr/bin/import -window root -type TrueColor 'bmp3:" + UnixPathOf(file) + L"'");
    return LoadBmp24(file);
}

// How many pixels differ by more than `tolerance` in some component.
size_t DifferentPixels(const rfb::Image& frame, const Picture& screen, int tolerance) {
    size_t different = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t rgb = frame.At(x, y);
            const COLORREF seen = screen.At(x, y);
            if (std::abs(int(rgb >> 16 & 255) - int(GetRValue(seen))) > tolerance ||
                std::abs(int(rgb >> 8 & 255) - int(GetGValue(seen))) > tolerance ||
                std::abs(int(rgb & 255) - int(GetBValue(seen))) > tolerance)
                ++different;
        }
    }
    return different;
}

TEST(RemoteSession, TheTechnicianSeesTheScreenAndClicksInKalvanesWindow) {
    Technician technician;
    Started app(technician.Port());
    ASSERT_NE(app.form, nullptr);
    app.Connect();
    ASSERT_TRUE(technician.AcceptServer());
    ASSERT_TRUE(technician.Handshake(BuildPassword())) << technician.Session().CloseReason();
    EXPECT_EQ(technician.Session().Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(technician.Session().Height(), GetSystemMetrics(SM_CYSCREEN));

    // What the technician sees is the screen, taken at the same moment.
    ASSERT_TRUE(technician.FullUpdate());
    const Picture screen = ScreenFromX(L"rfb-screen.bmp");
    const rfb::Image& frame = technician.Session().Frame();
    EXPECT_TRUE(WritePng(ArtifactsDir() / L"rfb-technician.png", frame));
    ASSERT_EQ(screen.width, frame.width);
    ASSERT_EQ(screen.height, frame.height);
    EXPECT_LT(DifferentPixels(frame, screen, 8), size_t(frame.width) * frame.height / 200);
    // Kalvane's window is in it: the technician's pixels inside the form are not all one colour.
    RECT form;
    GetWindowRect(app.form, &form);
    std::set<uint32_t> colours;
    for (int y = form.top; y < form.bottom; y += 3) {
        for (int x = form.left; x < form.right; x += 3) colours.insert(frame.At(x, y));
    }
    EXPECT_GT(colours.size(), 16u);

    // A click of the technician on the "Outils" tab turns the page.
    HWND pages = FindControl(app.form, IDC_PageControl1);
    ASSERT_EQ(TabSelection(pages), 0);
    const RECT tab = TabItemRect(pages, 2);
    POINT centre{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(pages, &centre);
    technician.Click(centre.x, centre.y);
    EXPECT_TRUE(WaitUntil([&] { return TabSelection(pages) == 2; }, 10s));
}

// A port from the environment that tests/rfb/run_e2e_viewer.sh sets, or 0.
uint16_t PortFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? uint16_t(std::atoi(value)) : 0;
}

TEST(RemoteSession, ThroughTheRepeaterOnTheChosenChannel) {
    const uint16_t repeater = PortFromEnvironment("KALVANE_REPEATER_VIEWER_PORT");
    if (!repeater) GTEST_SKIP() << "no repeater (tests/rfb/run_e2e_viewer.sh starts one)";
    Technician technician;
    Started app(technician.Port());
    ASSERT_NE(app.form, nullptr);
    // The technician waits at the repeater for channel 3, whose identifier is 883.
    ASSERT_TRUE(technician.ConnectThroughRepeater(repeater, "ID:883"));
    ClickTab(FindControl(app.form, IDC_PageControl1), 1);
    // The page makes its controls when it is first shown.
    ASSERT_TRUE(WaitUntil([&] { return FindControl(app.form, IDC_id_display) != nullptr; }, 5s));
    SelectListItem(FindControl(app.form, IDC_id_display), 2);
    ClickImageButton(FindControl(app.form, IDC_connect_rpeteur));
    ASSERT_TRUE(technician.Handshake(BuildPassword())) << technician.Session().CloseReason();
    ASSERT_TRUE(technician.FullUpdate());
    const rfb::Image& frame = technician.Session().Frame();
    EXPECT_EQ(frame.width, GetSystemMetrics(SM_CXSCREEN));
    // The page that the click turned is in the picture: the channel list, under the form.
    RECT list;
    GetWindowRect(FindControl(app.form, IDC_id_display), &list);
    std::set<uint32_t> colours;
    for (int y = list.top; y < list.bottom; ++y) {
        for (int x = list.left; x < list.right; ++x) colours.insert(frame.At(x, y));
    }
    EXPECT_GT(colours.size(), 2u);
}

// The real viewer's window: its X window id (titled with the server's name), 0 if none.
unsigned long RealViewerWindow() {
    const fs::path file = ArtifactsDir() / L"rfb-viewer-window.txt";
    RunUnix(L"/usr/bin/xdotool search --onlyvisible --name '^TightVNC: WinVNC$' > '" +
            UnixPathOf(file) + L"'");
    return std::strtoul(ReadFileBytes(file).c_str(), nullptr, 10);
}

TEST(RemoteSession, TheRealViewerShowsKalvanesWindowUntilTheSessionEnds) {
    const uint16_t viewerPort = PortFromEnvironment("KALVANE_REAL_VIEWER_PORT");
    if (!viewerPort) GTEST_SKIP() << "no real viewer (tests/rfb/run_e2e_viewer.sh starts one)";
    Started app(viewerPort);
    ASSERT_NE(app.form, nullptr);
    // Kalvane in the top left corner, where the viewer's window (placed below and to the right of
    // it by the script) shows the screen from.
    SetWindowPos(app.form, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(1s);
    app.Connect();
    unsigned long viewer = 0;
    ASSERT_TRUE(WaitUntil([&] { return (viewer = RealViewerWindow()) != 0; }, 20s));
    Sleep(3s);  // its first update drawn
    const std::wstring id = std::to_wstring(viewer);
    const fs::path shot = ArtifactsDir() / L"rfb-real-viewer.bmp";
    RunUnix(L"/usr/bin/import -window " + id + L" -type TrueColor 'bmp3:" + UnixPathOf(shot) +
            L"'");
    RunUnix(L"/usr/bin/import -window " + id + L" '" +
            UnixPathOf(ArtifactsDir() / L"rfb-real-viewer.png") + L"'");
    const Picture seen = LoadBmp24(shot);
    // The screen at the same moment: the session's band, its notification-area icon and its
    // notification are on it too.
    const Picture screen = ScreenFromX(L"rfb-screen-with-viewer.bmp");
    RECT form;
    GetWindowRect(app.form, &form);
    ASSERT_GE(seen.width, form.right);
    ASSERT_GE(seen.height, form.bottom);
    // The viewer's window shows Kalvane's window as the screen showed it.
    size_t same = 0, all = 0;
    for (int y = form.top; y < form.bottom; ++y) {
        for (int x = form.left; x < form.right; ++x, ++all) {
            const COLORREF a = seen.At(x, y), b = screen.At(x, y);
            same += std::abs(GetRValue(a) - GetRValue(b)) <= 8 &&
                    std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
                    std::abs(GetBValue(a) - GetBValue(b)) <= 8;
        }
    }
    EXPECT_GT(same, all * 9 / 10) << same << " of " << all << " pixels as on the screen";
    // "Terminer la session" closes the viewer's window.
    ClickImageButton(FindControl(app.form, IDC_fin_session));
    EXPECT_TRUE(WaitUntil([&] { return RealViewerWindow() == 0; }, 15s));
}

TEST(RemoteSession, AWrongPasswordIsRefused) {
    Technician technician;
    Started app(technician.Port());
    ASSERT_NE(app.form, nullptr);
    app.Connect();
    ASSERT_TRUE(technician.AcceptServer());
    std::string wrong = BuildPassword();
    wrong[0] = char(wrong[0] ^ 1);  // within the 8 bytes that count
    EXPECT_FALSE(technician.Handshake(wrong));
    EXPECT_TRUE(technician.Session().Refused()) << technician.Session().CloseReason();
    EXPECT_FALSE(technician.Session().Running());
}

}  // namespace
