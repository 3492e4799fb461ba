// End-to-end: the session as the customer and the technician's viewer see it. A listener of the
// test on a loopback port plays the viewer (or the repeater); the WinVNC.exe stand-in connects
// to it for real. Checked: the clock and the words of the band, the log pane's record, the end
// button, and a second start that must not cut a running session.
#include <winsock2.h>
#include <ws2tcpip.h>
// Harness.h brings windows.h after winsock2.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>

#include "Harness.h"
#include "Listener.h"
#include "Scramble.h"
#include "WatchdogHarness.h"
#include "app/ControlIds.h"
#include "ui/Contrast.h"

using namespace e2e;

namespace {

const std::wstring kConnecting = L"Connexion en cours\u2026";
const std::wstring kEnded = L"Session termin\u00e9e";

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// "HH:MM:SS" as seconds, or -1 for anything else.
int ClockSeconds(const std::wstring& text) {
    static const std::wregex clock(LR"((\d\d)\D(\d\d)\D(\d\d))");
    std::wsmatch m;
    if (!std::regex_match(text, m, clock)) return -1;
    return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
}

// How the words of a label of the band stand out, as drawn on the screen: the contrast of its
// strongest pixel (the core of the letters) against the colour seen most in its place (the band).
double TextContrastOnScreen(HWND label) {
    RECT area{};
    GetWindowRect(label, &area);
    const std::vector<COLORREF> pixels = ScreenPixels(area);
    std::map<COLORREF, int> seen;
    for (COLORREF c : pixels) ++seen[c];
    if (seen.empty()) return 0;
    const COLORREF band =
        std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double strongest = 1;
    for (const auto& [colour, count] : seen)
        strongest = std::max(strongest, ui::ContrastRatio(colour, band));
    return strongest;
}

std::vector<std::wstring> ServerLogOf(const fs::path& serverDir) {
    return LinesOf(Widen(ReadFileBytes(serverDir / L"server.log")));
}

bool Contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::wstring IniText(const fs::path& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", value, DWORD(std::size(value)),
                             file.c_str());
    return value;
}

// A loopback port that nothing listens on at the moment (several test programs may run at once):
// the free port a listener was given, once it has gone.
uint16_t UnusedPort() { return Listener().Port(); }

// Whether a connection to 127.0.0.1:port is accepted.
bool Accepts(uint16_t port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    closesocket(s);
    WSACleanup();
    return accepted;
}

// Every visible main window of Kalvane, whichever process it belongs to.
int KalvaneWindows() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM counter) CALLBACK -> BOOL {
            if (IsWindowVisible(window) && ClassNameOf(window) == L"TForm1")
                ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        LPARAM(&count));
    return count;
}

// How a test's program folder differs from the plain one.
struct AppSetup {
    std::string technician = "Albert";
    int colons = 2;                   // of the technician's address, before the port
    fs::path program = {};            // the program under test; empty: kalvane.exe
    std::string serverSettings = {};  // the server's UltraVNC.ini as the company ships it, if any
};

// A program folder whose directory names one technician ("Albert") at the listener's port,
// written after "::" or, with `colons` 1, after ":", started.
struct App {
    explicit App(uint16_t viewerPort, const std::string& technician = "Albert", int colons = 2)
        : App(viewerPort, AppSetup{.technician = technician, .colons = colons}) {}
    App(uint16_t viewerPort, const AppSetup& setup)
        : name(Widen(setup.technician)), folder(ProgramFolder::Options{.program = setup.program}) {
        WriteFileBytes(folder.ProgramDir() / L"kalvane.ini",
                       "[techniciens]\r\n" + setup.technician + "=" +
                           Scramble("127.0.0.1" + std::string(size_t(setup.colons), ':') +
                                    std::to_string(viewerPort)) +
                           "\r\n");
        if (!setup.serverSettings.empty())
            WriteFileBytes(ServerDir() / L"UltraVNC.ini", setup.serverSettings);
        program.emplace(folder.Exe());
        form = program->WaitForMainWindow();
        WaitUntil([&] { return Received().size() >= 1; }, 10s);
    }
    fs::path ServerDir() const { return folder.ProgramDir() / WindowsBits(); }
    HWND Control(int id) const { return FindControl(form, id); }
    std::vector<std::wstring> Log() const { return LinesOf(TextOf(Control(IDC_Memo2))); }
    std::wstring Clock() const { return TextOf(Control(IDC_Label2)); }
    std::wstring State() const { return TextOf(Control(IDC_etat_lbl)); }
    bool EndEnabled() const { return IsWindowEnabled(Control(IDC_fin_session)); }
    std::vector<std::wstring> Received() const {
        return LinesOf(Wide(ReadFileBytes(ServerDir() / L"commands.log")));
    }
    // What the stand-in server did of its own: ports, incoming connections, encryption keys.
    std::vector<std::wstring> ServerLog() const { return ServerLogOf(ServerDir()); }
    std::wstring Setting(const wchar_t* section, const wchar_t* key) const {
        return IniText(ServerDir() / L"UltraVNC.ini", section, key);
    }
    // How many log lines begin with `prefix`.
    int LinesBeginning(const std::wstring& prefix) const {
        int count = 0;
        for (const std::wstring& line : Log()) count += line.rfind(prefix, 0) == 0;
        return count;
    }
    void Connect() { ClickImageButton(Control(IDC_connect_quindo)); }
    // Connects to the viewer and waits until the band says so.
    bool ConnectTo(Listener& viewer) {
        Connect();
        return viewer.Accept() &&
               WaitUntil([&] { return State() == L"Connect\u00e9 \u00e0 " + name; }, 10s);
    }

    std::wstring name;
    ProgramFolder folder;
    std::optional<Program> program;
    HWND form = nullptr;
};

}  // namespace

TEST(Session, NobodyListeningKeepsTheClockAtZero) {
    Listener viewer;
    viewer.StopListening();
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    EXPECT_FALSE(app.EndEnabled());
    app.Connect();
    ASSERT_TRUE(WaitUntil([&] { return app.State() == kConnecting; }, 5s))
        << testing::PrintToString(app.State());
    EXPECT_TRUE(app.EndEnabled());
    Sleep(4s);
    EXPECT_EQ(app.Clock(), L"00:00:00");
    EXPECT_EQ(app.LinesBeginning(L"Connect\u00e9"), 0);
}

TEST(Session, ClockRunsWhileTheViewerHoldsTheConnectionAndStopsWhenItHangsUp) {
    Listener viewer;
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    app.Connect();
    ASSERT_TRUE(viewer.Accept());
    ASSERT_TRUE(
        WaitUntil([&] { return app.LinesBeginning(L"Connect\u00e9 \u00e0 Albert (") == 1; }, 10s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_EQ(app.State(), L"Connect\u00e9 \u00e0 Albert");
    ASSERT_TRUE(WaitUntil([&] { return ClockSeconds(app.Clock()) >= 3; }, 10s))
        << testing::PrintToString(app.Clock());
    EXPECT_TRUE(app.EndEnabled());

    viewer.HangUp();
    ASSERT_TRUE(WaitUntil([&] { return app.LinesBeginning(kEnded + L" (") == 1; }, 10s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_EQ(app.State(), kEnded);
    // The line may be read while the same look still disables the button.
    EXPECT_TRUE(WaitUntil([&] { return !app.EndEnabled(); }, 2s));
    // The clock keeps the duration and counts no more.
    const std::wstring kept = app.Clock();
    EXPECT_GE(ClockSeconds(kept), 3);
    Sleep(2500ms);
    EXPECT_EQ(app.Clock(), kept);
    EXPECT_NE(app.Log().back().find(L"dur\u00e9e " + kept), std::wstring::npos)
        << testing::PrintToString(app.Log().back());
}

// "host:N" names port N itself, as the server reads it: the session on that port is followed.
TEST(Session, OneColonNamesThePortTheServerConnectsTo) {
    Listener viewer;
    App app(viewer.Port(), "Albert", 1);
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(app.ConnectTo(viewer)) << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_EQ(app.Received().back(), L"-connect 127.0.0.1:" + std::to_wstring(viewer.Port()));
    EXPECT_TRUE(WaitUntil([&] { return ClockSeconds(app.Clock()) >= 2; }, 10s))
        << testing::PrintToString(app.Clock());
}

TEST(Session, EndButtonClosesTheConnectionAndRestartsTheServer) {
    Listener viewer;
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(app.ConnectTo(viewer));

    ClickImageButton(app.Control(IDC_fin_session));
    ASSERT_TRUE(WaitUntil([&] { return viewer.PeerClosed(); }, 10s))
        << "the viewer's connection stayed open";
    ASSERT_TRUE(WaitUntil([&] { return app.LinesBeginning(kEnded) == 1; }, 15s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    // The server writes its record itself, a moment after it was started.
    WaitUntil([&] { return app.Received().size() >= 4; }, 10s);
    const std::vector<std::wstring> received = app.Received();
    ASSERT_EQ(received.size(), 4u) << testing::PrintToString(received);
    EXPECT_EQ(received[2], L"-kill");
    EXPECT_EQ(received[3], L"-run");
    EXPECT_FALSE(app.EndEnabled());
    EXPECT_EQ(app.State(), kEnded);

    // The server runs again: the next connect is a new session.
    app.Connect();
    ASSERT_TRUE(viewer.Accept());
    EXPECT_TRUE(
        WaitUntil([&] { return app.LinesBeginning(L"Connect\u00e9 \u00e0 Albert (") == 2; }, 10s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
}

// The window closed while "Terminer la session" waits for the server to stop: the close wins.
// Once the window is gone no server runs, and the last command the server heard is "-kill".
TEST(Session, CloseDuringTheEndLeavesNoServerBehind) {
    Listener viewer;
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(app.ConnectTo(viewer));
    // The server stops about 1.2 s after its "-kill": the end polls meanwhile.
    WriteFileBytes(app.ServerDir() / L"stub-mode.txt", "slow");

    ClickImageButton(app.Control(IDC_fin_session));
    const ShutdownWatch watch = WatchUntilExit(
        *app.program, app.Control(IDC_Memo2), 60s, L"&Oui",
        [](const std::wstring& log) {
            return log.find(L"..Check proccess Viewer") != std::wstring::npos;
        },
        [&] { PostMessageW(app.form, WM_CLOSE, 0, 0); });
    ASSERT_TRUE(watch.exited) << "the window did not close";
    EXPECT_TRUE(watch.questions.empty()) << testing::PrintToString(watch.questions);

    // A server started at the last moment records its command line a moment later.
    Sleep(3s);
    EXPECT_TRUE(ProcessesUnder(app.ServerDir()).empty()) << "a server runs without Kalvane";
    const std::vector<std::wstring> received = app.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), L"-kill") << testing::PrintToString(received);
    EXPECT_EQ(CountOf(received, L"-run"), 1) << testing::PrintToString(received);
}

TEST(Session, RepeaterOnALoopbackPortHearsTheChannelsIdentifier) {
    Listener repeater;
    SetEnvironmentVariableW(L"KALVANE_TEST_REPEATER_PORT",
                            std::to_wstring(repeater.Port()).c_str());
    // The customer's build follows the repeater on port 80 alone: the test build's is told.
    App app(1, AppSetup{.program = TestBuildExe()});
    SetEnvironmentVariableW(L"KALVANE_TEST_REPEATER_PORT", nullptr);
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(ClickTab(app.Control(IDC_PageControl1), L"Mode avanc\u00e9"));
    SelectListItem(app.Control(IDC_id_display), 2);
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(app.Control(IDC_id_display)) == 2; }, 5s));
    ClickImageButton(app.Control(IDC_connect_rpeteur));
    ASSERT_TRUE(repeater.Accept());
    ASSERT_TRUE(WaitUntil([&] { return repeater.Received().size() >= 250; }, 10s));
    std::string expected = "ID:883";
    expected.resize(250, '\0');
    EXPECT_EQ(repeater.Received().substr(0, 250), expected);
    EXPECT_TRUE(WaitUntil(
        [&] { return app.LinesBeginning(L"Connect\u00e9 au r\u00e9p\u00e9teur, canal 3 (") == 1; },
        10s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_TRUE(WaitUntil([&] { return ClockSeconds(app.Clock()) >= 2; }, 10s));
}

// A name server that takes 5 s (the test build's stand-in for one): the window answers all
// along, and the band follows the connection once the name is known.
TEST(Session, SlowNameServerLeavesTheWindowAnswering) {
    Listener viewer;
    SetEnvironmentVariableW(L"KALVANE_TEST_LOOKUP_DELAY_MS", L"5000");
    // Only the test build waits before it asks the name server.
    App app(viewer.Port(), AppSetup{.program = TestBuildExe()});
    SetEnvironmentVariableW(L"KALVANE_TEST_LOOKUP_DELAY_MS", nullptr);
    ASSERT_NE(app.form, nullptr);
    const auto clicked = std::chrono::steady_clock::now();
    app.Connect();
    ASSERT_TRUE(viewer.Accept());
    while (std::chrono::steady_clock::now() - clicked < Stretched(4s)) {
        const auto asked = std::chrono::steady_clock::now();
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(app.form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                        DWORD(Stretched(1s).count()), &result))
            << "the window did not answer within a second";
        EXPECT_LT(std::chrono::steady_clock::now() - asked, Stretched(1s));
        Sleep(200ms);
    }
    // The name is not known yet: nothing can be followed.
    EXPECT_EQ(app.State(), kConnecting);
    EXPECT_TRUE(WaitUntil([&] { return app.State() == L"Connect\u00e9 \u00e0 Albert"; }, 10s))
        << testing::PrintToString(app.State());
    EXPECT_TRUE(WaitUntil([&] { return ClockSeconds(app.Clock()) >= 1; }, 10s));
}

// A second start, from the same folder or from a copy elsewhere, while the technician works:
// it only brings the running window forward and ends, cutting nothing.
TEST(Session, SecondStartLeavesTheRunningSessionAlone) {
    Listener viewer;
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(app.ConnectTo(viewer));
    ShowWindow(app.form, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(app.form) != FALSE; }, 5s));

    ProgramFolder copy;
    for (const fs::path& exe : {app.folder.Exe(), copy.Exe()}) {
        SCOPED_TRACE(testing::PrintToString(exe.wstring()));
        // Started by hand: Program would stop what runs from its folder when it goes.
        StartedProcess second = StartProcess(exe, L"", exe.parent_path());
        ASSERT_TRUE(second.process);
        ASSERT_EQ(WaitForSingleObject(second.process.Get(), DWORD(Stretched(20s).count())),
                  WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(second.process.Get(), &code);
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(WaitUntil([&] { return !IsIconic(app.form); }, 5s))
            << "the running window was not restored";
        ShowWindow(app.form, SW_MINIMIZE);
    }
    Sleep(2s);
    EXPECT_FALSE(viewer.PeerClosed()) << "the session was cut";
    EXPECT_EQ(app.Received(),
              (std::vector<std::wstring>{
                  L"-run", L"-connect 127.0.0.1::" + std::to_wstring(viewer.Port())}));
    EXPECT_FALSE(fs::exists(copy.ProgramDir() / WindowsBits() / L"commands.log"));
    EXPECT_FALSE(fs::exists(copy.Root() / L"versions.ini"));
    EXPECT_EQ(KalvaneWindows(), 1);
    EXPECT_EQ(app.LinesBeginning(kEnded), 0);
    ShowWindow(app.form, SW_RESTORE);
}

// At 96 and 144 dots per inch the band's words stay clear of the end button and stand out
// from the band, and the end button answers the keyboard like every other command. The band is kept
// as a screenshot (session-band-96dpi.png, session-band-144dpi.png in the artifacts folder).
TEST(Session, BandFitsAndTheEndButtonAnswersTheKeyboard) {
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        ScreenDpi screenDpi{DWORD(dpi)};
        Listener viewer;
        App app(viewer.Port(), "Nadia Martin");
        ASSERT_NE(app.form, nullptr);
        ASSERT_TRUE(app.ConnectTo(viewer));
        // The words stand where "Temps de connexion :" stood, between the logo and the button.
        const RECT words = RectIn(app.Control(IDC_etat_lbl), app.form);
        const RECT end = RectIn(app.Control(IDC_fin_session), app.form);
        const RECT logo = RectIn(app.Control(IDC_Image1), app.form);
        EXPECT_LE(words.right, end.left);
        EXPECT_GE(words.left, logo.right);
        EXPECT_TRUE(IsWindowVisible(app.Control(IDC_etat_lbl)));
        EXPECT_FALSE(IsWindowVisible(app.Control(IDC_Label3)));
        // The end key's line, right of the clock, is wide enough for its text in the window's
        // font (Tahoma 8 pt) at this resolution.
        const RECT key = RectIn(app.Control(IDC_fin_key_lbl), app.form);
        EXPECT_GE(key.left, RectIn(app.Control(IDC_Label2), app.form).right);
        EXPECT_LE(key.right, end.left);
        EXPECT_TRUE(IsWindowVisible(app.Control(IDC_fin_key_lbl)));
        LOGFONTW tahoma{};
        tahoma.lfHeight = -MulDiv(11, dpi, 96);
        tahoma.lfCharSet = DEFAULT_CHARSET;
        wcscpy(tahoma.lfFaceName, L"Tahoma");
        const platform::OwnedFont font(CreateFontIndirectW(&tahoma));
        const platform::ClientDC screen(nullptr);
        const platform::SelectedObject chosen(screen, font.Get());
        SIZE extent{};
        const std::wstring hint = TextOf(app.Control(IDC_fin_key_lbl));
        GetTextExtentPoint32W(screen, hint.c_str(), int(hint.size()), &extent);
        EXPECT_LE(extent.cx, Width(key)) << testing::PrintToString(hint);
        Sleep(1500ms);
        Screenshot(L"session-band-" + std::to_wstring(dpi) + L"dpi.png");
        // The state line, the clock and the end key's line read clearly on the dark band.
        for (const int id : {IDC_etat_lbl, IDC_Label2, IDC_fin_key_lbl})
            EXPECT_GE(TextContrastOnScreen(app.Control(id)), ui::MinimumTextContrast)
                << "label " << id << ": " << testing::PrintToString(TextOf(app.Control(id)));

        // Without a window manager the keys go to the window under the pointer.
        POINT spot{MulDiv(300, dpi, 96), MulDiv(8, dpi, 96)};
        ClientToScreen(app.form, &spot);
        ASSERT_TRUE(MouseMove(spot.x, spot.y)) << "xdotool cannot be run";
        SetForegroundWindow(app.form);
        ASSERT_TRUE(TabUntilFocused(app.Control(IDC_fin_session)));
        ASSERT_TRUE(PressKeys(L"space"));
        EXPECT_TRUE(WaitUntil([&] { return app.LinesBeginning(kEnded) == 1; }, 15s))
            << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
        EXPECT_TRUE(WaitUntil([&] { return viewer.PeerClosed(); }, 5s));
    }
}

// The company ships UltraVNC.ini with the server's own ports open. The stand-in, which reads the
// file as the server does, listens there when started alone; once Kalvane has started it,
// nothing answers on either port, the company's other keys stay, and the technician's session,
// made out from the PC, works as before.
TEST(Exposure, NothingListensOnTheCustomersPcButTheTechnicianStillConnects) {
    const uint16_t vncPort = UnusedPort();
    const uint16_t browserPort = UnusedPort();
    const std::string shipped =
        "[UltraVNC]\r\npasswd2=AUTRE\r\n[admin]\r\nSocketConnect=1\r\n"
        "HTTPConnect=1\r\nPortNumber=" +
        std::to_string(vncPort) + "\r\nHTTPPortNumber=" + std::to_string(browserPort) +
        "\r\nQuerySetting=2\r\n[poll]\r\nTurboMode=1\r\n";
    const std::wstring vncWhere = L"127.0.0.1:" + std::to_wstring(vncPort);
    {
        SCOPED_TRACE("the shipped file alone");
        ProgramFolder alone;
        const fs::path server = alone.ProgramDir() / WindowsBits();
        WriteFileBytes(server / L"UltraVNC.ini", shipped);
        StartedProcess run = StartProcess(server / L"WinVNC.exe", L"-run", server);
        ASSERT_TRUE(run.process);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Contains(ServerLogOf(server),
                                L"listening on " + vncWhere + L" (SocketConnect)");
            },
            10s))
            << testing::PrintToString(ServerLogOf(server));
        EXPECT_TRUE(Accepts(vncPort));
        EXPECT_TRUE(Accepts(browserPort));
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto log = ServerLogOf(server);
                return std::count_if(log.begin(), log.end(), [](const std::wstring& line) {
                           return line.rfind(L"incoming connection", 0) == 0;
                       }) == 2;
            },
            5s))
            << testing::PrintToString(ServerLogOf(server));
        StartedProcess kill = StartProcess(server / L"WinVNC.exe", L"-kill", server);
        EXPECT_EQ(WaitForSingleObject(run.process.Get(), DWORD(Stretched(10s).count())),
                  WAIT_OBJECT_0);
    }

    Listener viewer;
    App app(viewer.Port(), AppSetup{.serverSettings = shipped});
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] { return Contains(app.ServerLog(), L"not listening (SocketConnect=0)"); }, 10s))
        << testing::PrintToString(app.ServerLog());
    EXPECT_FALSE(Accepts(vncPort));
    EXPECT_FALSE(Accepts(browserPort));
    EXPECT_EQ(app.Setting(L"admin", L"SocketConnect"), L"0");
    EXPECT_EQ(app.Setting(L"admin", L"HTTPConnect"), L"0");
    // The company's other keys, ports included, as shipped.
    EXPECT_EQ(app.Setting(L"admin", L"PortNumber"), std::to_wstring(vncPort));
    EXPECT_EQ(app.Setting(L"admin", L"HTTPPortNumber"), std::to_wstring(browserPort));
    EXPECT_EQ(app.Setting(L"admin", L"QuerySetting"), L"2");
    EXPECT_EQ(app.Setting(L"poll", L"TurboMode"), L"1");
    EXPECT_EQ(app.Setting(L"UltraVNC", L"passwd2"), L"AUTRE");

    ASSERT_TRUE(app.ConnectTo(viewer));
    for (const std::wstring& line : app.ServerLog())
        EXPECT_EQ(line.find(L"incoming"), std::wstring::npos) << testing::PrintToString(line);
}

// The variant built with encryption plug-ins: the server is told to use the one of its build,
// no session is made while that file is missing beside the server, and the band says that the
// session is encrypted. (The stand-in records the keys; it cannot encrypt.)
TEST(Encryption, NoSessionInTheClearAndTheBandSaysEncrypted) {
#ifndef KALVANE_ENCRYPTED_EXE_PATH
    GTEST_SKIP() << "this build has no kalvane_encrypted.exe";
#else
    Listener viewer;
    App app(viewer.Port(),
            AppSetup{.program = fs::path(WindowsPathOf(KALVANE_ENCRYPTED_EXE_PATH))});
    ASSERT_NE(app.form, nullptr);
    const std::wstring plugin = L"KalvaneTestPlugin" + WindowsBits() + L".dsm";
    EXPECT_EQ(app.Setting(L"admin", L"UseDSMPlugin"), L"1");
    EXPECT_EQ(app.Setting(L"admin", L"DSMPlugin"), plugin);
    ASSERT_TRUE(WaitUntil([&] { return !app.ServerLog().empty(); }, 10s));
    EXPECT_TRUE(Contains(app.ServerLog(), L"UseDSMPlugin=1 DSMPlugin=" + plugin))
        << testing::PrintToString(app.ServerLog());

    app.Connect();
    std::optional<MessageBoxView> box = WaitForMessageBox(app.program->Pid());
    ASSERT_TRUE(box.has_value()) << "no message box";
    const std::wstring before = L"Connexion chiffr\u00e9e impossible : ";
    const std::wstring after = L" introuvable";
    ASSERT_GT(box->text.size(), before.size() + after.size()) << testing::PrintToString(box->text);
    EXPECT_EQ(box->text.substr(0, before.size()), before);
    EXPECT_EQ(box->text.substr(box->text.size() - after.size()), after);
    const fs::path missing =
        box->text.substr(before.size(), box->text.size() - before.size() - after.size());
    EXPECT_EQ(missing.filename().wstring(), plugin);
    EXPECT_TRUE(fs::equivalent(missing.parent_path(), app.ServerDir()))
        << testing::PrintToString(missing.wstring());
    ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));
    Sleep(1500ms);
    EXPECT_EQ(app.Received(), std::vector<std::wstring>{L"-run"});
    EXPECT_EQ(app.State(), L"");

    WriteFileBytes(app.ServerDir() / plugin, "plug-in");
    app.Connect();
    ASSERT_TRUE(viewer.Accept());
    EXPECT_TRUE(WaitUntil(
        [&] { return app.State() == L"Connect\u00e9 (chiffr\u00e9) \u00e0 Albert"; }, 10s))
        << testing::PrintToString(app.State());
    Screenshot(L"session-band-encrypted.png");
#endif
}

// ---- The customer's own key and the notification area ---------------------------------------

namespace {

const std::wstring kEndKeyBandHint = L"Fin : Ctrl+Alt+\u00c9chap";

// Another program's window in front of Kalvane: this test's own, so that the real keys from X
// reach Wine (a Wine window must have X's focus) while Kalvane has none.
class OtherWindow {
  public:
    OtherWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"E2eOtherWindow";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, L"E2eOtherWindow", L"Autre programme",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 300, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    }
    ~OtherWindow() { DestroyWindow(window_); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    // Puts the pointer on the window (without a window manager X's focus follows it) and makes
    // it the foreground window.
    bool TakeFocus() {
        Pump();
        const POINT centre = CentreOnScreen(window_);
        if (!MouseMove(centre.x, centre.y)) return false;
        SetForegroundWindow(window_);
        return WaitPumping([&] { return GetForegroundWindow() == window_; }, 5s);
    }
    // Waits with this thread's messages flowing: the X events of the keys reach Wine through
    // them.
    static bool WaitPumping(const std::function<bool()>& pred, Millis timeout) {
        return WaitUntil(
            [&] {
                Pump();
                return pred();
            },
            timeout);
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

  private:
    HWND window_ = nullptr;
};

// Ctrl+Alt+Escape as a program types it, the way a VNC server types the technician's keys.
UINT SendEndKeyAsAProgram() {
    std::vector<INPUT> inputs;
    for (const bool up : {false, true}) {
        const WORD order[3] = {VK_CONTROL, VK_MENU, VK_ESCAPE};
        for (int i = 0; i < 3; ++i) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = order[up ? 2 - i : i];
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        }
    }
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The window that receives the messages of Kalvane's notification-area icon.
HWND IconWindow(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    EnumWindows(
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s->pid || ClassNameOf(window) != L"KalvaneSessionIcon") return TRUE;
            s->found = window;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

bool NotificationAreaSays(const std::wstring& text) {
    const std::vector<std::wstring> texts = NotificationAreaTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The icon's menu, opened as the shell opens it (version 4: the event in the low word of
// lParam, the icon in the high word, the anchor in wParam), and one of its items picked by its
// access key.
bool PickFromIconMenu(DWORD pid, wchar_t accessKey) {
    HWND icon = IconWindow(pid);
    if (!icon) return false;
    PostMessageW(icon, WM_APP + 2, MAKEWPARAM(900, 700), MAKELPARAM(WM_CONTEXTMENU, 1));
    HWND menu = nullptr;
    if (!WaitUntil(
            [&] {
                const std::vector<HWND> menus = TopLevelWindows(pid, L"#32768");
                menu = menus.empty() ? nullptr : menus.front();
                return menu != nullptr;
            },
            10s))
        return false;
    PostMessageW(menu, WM_CHAR, WPARAM(accessKey), 0);
    return WaitUntil([&] { return TopLevelWindows(pid, L"#32768").empty(); }, 10s);
}

}  // namespace

// Ctrl+Alt+Escape typed on the keyboard ends the session while another program has the focus
// and Kalvane is minimised; the same keys typed by a program end nothing.
TEST(Session, EndKeyFromTheKeyboardEndsTheSessionAndInjectedKeysDoNot) {
    Listener viewer;
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    EXPECT_FALSE(IsWindowVisible(app.Control(IDC_fin_key_lbl)));
    ASSERT_TRUE(app.ConnectTo(viewer));
    EXPECT_TRUE(IsWindowVisible(app.Control(IDC_fin_key_lbl)));
    EXPECT_EQ(TextOf(app.Control(IDC_fin_key_lbl)), kEndKeyBandHint);

    OtherWindow other;
    ShowWindow(app.form, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(app.form) != FALSE; }, 5s));
    ASSERT_TRUE(other.TakeFocus()) << "xdotool cannot be run, or the window got no focus";

    ASSERT_EQ(SendEndKeyAsAProgram(), 6u);
    OtherWindow::WaitPumping([] { return false; }, 3s);
    EXPECT_FALSE(viewer.PeerClosed()) << "injected keys ended the session";
    EXPECT_EQ(app.LinesBeginning(kEnded), 0);
    EXPECT_EQ(app.Received().size(), 2u) << testing::PrintToString(app.Received());

    ASSERT_TRUE(PressKeys(L"ctrl+alt+Escape"));
    ASSERT_TRUE(OtherWindow::WaitPumping([&] { return app.LinesBeginning(kEnded) == 1; }, 15s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_TRUE(WaitUntil([&] { return viewer.PeerClosed(); }, 10s));
    WaitUntil([&] { return app.Received().size() >= 4; }, 10s);
    const std::vector<std::wstring> received = app.Received();
    ASSERT_EQ(received.size(), 4u) << testing::PrintToString(received);
    EXPECT_EQ(received[2], L"-kill");
    EXPECT_EQ(received[3], L"-run");
    EXPECT_EQ(app.State(), kEnded);
    EXPECT_FALSE(IsWindowVisible(app.Control(IDC_fin_key_lbl)));

    // No session, no hook: the key ends nothing and starts nothing.
    ASSERT_TRUE(PressKeys(L"ctrl+alt+Escape"));
    OtherWindow::WaitPumping([] { return false; }, 2s);
    EXPECT_EQ(app.Received().size(), 4u);
    ShowWindow(app.form, SW_RESTORE);
}

// The notification-area icon comes with the session: its tooltip and its notifications tell it,
// its menu shows the window and ends the session, and it goes once no session is asked for.
TEST(Session, NotificationIconFollowsTheSessionAndItsMenuEndsIt) {
    Listener viewer;
    App app(viewer.Port());
    ASSERT_NE(app.form, nullptr);
    EXPECT_TRUE(NotificationIcons().empty()) << "an icon before any session";
    ASSERT_TRUE(app.ConnectTo(viewer));
    ASSERT_TRUE(WaitUntil([] { return NotificationIcons().size() == 1; }, 5s));
    const std::wstring tip =
        L"Kalvane\nConnect\u00e9 \u00e0 Albert\nCtrl+Alt+\u00c9chap pour terminer";
    EXPECT_TRUE(WaitUntil([&] { return NotificationAreaSays(tip); }, 5s))
        << testing::PrintToString(NotificationAreaTexts());
    EXPECT_TRUE(WaitUntil([] { return NotificationAreaSays(L"Connect\u00e9 \u00e0 Albert"); }, 8s))
        << "no notification of the connection: " << testing::PrintToString(NotificationAreaTexts());

    ShowWindow(app.form, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(app.form) != FALSE; }, 5s));
    ASSERT_TRUE(PickFromIconMenu(app.program->Pid(), L'a'));
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(app.form); }, 5s)) << "the window stayed down";
    EXPECT_FALSE(viewer.PeerClosed());

    ASSERT_TRUE(PickFromIconMenu(app.program->Pid(), L't'));
    ASSERT_TRUE(WaitUntil([&] { return app.LinesBeginning(kEnded) == 1; }, 15s))
        << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_TRUE(WaitUntil([&] { return viewer.PeerClosed(); }, 10s));
    WaitUntil([&] { return app.Received().size() >= 4; }, 10s);
    EXPECT_EQ(app.Received(), (std::vector<std::wstring>{
                                  L"-run", L"-connect 127.0.0.1::" + std::to_wstring(viewer.Port()),
                                  L"-kill", L"-run"}));
    EXPECT_TRUE(WaitUntil([&] { return NotificationAreaSays(L"Kalvane\n" + kEnded); }, 5s))
        << testing::PrintToString(NotificationAreaTexts());
    EXPECT_TRUE(WaitUntil([] { return NotificationAreaSays(kEnded); }, 8s))
        << testing::PrintToString(NotificationAreaTexts());
    // It stays for the end's notification, then goes.
    EXPECT_TRUE(WaitUntil([] { return NotificationIcons().empty(); }, 20s));
}
