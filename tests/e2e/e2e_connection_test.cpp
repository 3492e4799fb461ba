// End-to-end: the startup sequence (caption, server settings file, "-run", address lines,
// technician list, client code) and both connect buttons, checked against the WinVNC.exe
// stand-in's record of the command lines it received.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <regex>

#include "Harness.h"
#include "Scramble.h"
#include "WatchdogHarness.h"
#include "app/ControlIds.h"
#include "kalvane_settings.h"

using namespace e2e;

namespace {

// A directory file: one "name=value" line per technician, values written as given.
std::string DirectoryFile(const std::vector<std::pair<std::string, std::string>>& technicians) {
    std::string text = "[techniciens]\r\n";
    for (const auto& [name, value] : technicians) text += name + "=" + value + "\r\n";
    return text;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring IniValue(const fs::path& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", value, DWORD(std::size(value)),
                             file.c_str());
    return value;
}

// The command lines the stand-in in `serverDir` received, one per launch, as it wrote them.
std::vector<std::wstring> Received(const fs::path& serverDir) {
    std::string bytes = ReadFileBytes(serverDir / L"commands.log");
    std::vector<std::wstring> lines;
    for (const std::wstring& line : LinesOf(Wide(bytes))) lines.push_back(line);
    return lines;
}

bool WaitForReceived(const fs::path& serverDir, size_t count) {
    return WaitUntil([&] { return Received(serverDir).size() >= count; }, 10s);
}

// Whether the message box shows an icon (the error box does, a plain box does not).
bool ShowsIcon(HWND box) {
    bool found = false;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM param) CALLBACK -> BOOL {
            DWORD_PTR icon = 0;
            if (_wcsicmp(ClassNameOf(child).c_str(), L"Static") == 0 && IsWindowVisible(child) &&
                SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon) &&
                icon) {
                *reinterpret_cast<bool*>(param) = true;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&found));
    return found;
}

// Whether two existing paths name the same file or folder, however each is spelled.
bool SamePath(const fs::path& a, const fs::path& b) {
    auto canonical = [](const fs::path& path) {
        wchar_t full[MAX_PATH * 2] = {};
        GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
        wchar_t longPath[MAX_PATH * 2] = {};
        if (!GetLongPathNameW(full, longPath, DWORD(std::size(longPath))))
            return std::wstring(L"<missing> ") + full;
        std::wstring text = longPath;
        while (!text.empty() && text.back() == L'\\') text.pop_back();
        for (wchar_t& ch : text) ch = wchar_t(std::towlower(ch));
        return text;
    };
    return canonical(a) == canonical(b);
}

void Check(HWND box) { SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0); }

// A program folder with the stand-ins, a directory file beside the program and optionally
// ..\qorvel.ini; the program is started by Start().
struct App {
    explicit App(const std::optional<std::string>& directory,
                 const std::optional<std::string>& qorvel = std::nullopt) {
        if (directory) WriteFileBytes(folder.ProgramDir() / L"kalvane.ini", *directory);
        if (qorvel) WriteFileBytes(folder.Root() / L"qorvel.ini", *qorvel);
    }
    // The server folder of this Windows ("32" or "64") and the other one.
    fs::path ServerDir() const { return folder.ProgramDir() / WindowsBits(); }
    fs::path OtherServerDir() const { return folder.ProgramDir() / OtherBits(WindowsBits()); }
    // Starts the program and waits for its window and for the server's "-run".
    void Start(const fs::path& workingDir = {}) {
        program.emplace(folder.Exe(), workingDir);
        form = program->WaitForMainWindow();
        ASSERT_NE(form, nullptr);
        if (fs::exists(ServerDir() / L"WinVNC.exe")) {
            ASSERT_TRUE(WaitForReceived(ServerDir(), 1)) << "the server never received -run";
        }
    }
    HWND Control(int id) const {
        HWND hwnd = FindControl(form, id);
        EXPECT_NE(hwnd, nullptr) << "no control with identifier " << id;
        return hwnd;
    }
    std::vector<std::wstring> LogLines() const { return LinesOf(TextOf(Control(IDC_Memo2))); }
    std::wstring Clock() const { return TextOf(Control(IDC_Label2)); }

    ProgramFolder folder;
    std::optional<Program> program;
    HWND form = nullptr;
};

// The log line of one launch: the server's full path, one blank, the parameters. The path is
// the program folder's "64\WinVNC.exe" (on 32-bit Windows "32\WinVNC.exe") however Windows
// spells the folder.
void ExpectLaunchLine(const App& app, const std::wstring& line, const std::wstring& parameters) {
    const std::wstring tail = L"\\" + WindowsBits() + L"\\WinVNC.exe " + parameters;
    ASSERT_GT(line.size(), tail.size()) << "log line: " << testing::PrintToString(line);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    fs::path file = line.substr(0, line.size() - parameters.size() - 1);
    EXPECT_TRUE(SamePath(file, app.ServerDir() / L"WinVNC.exe"))
        << testing::PrintToString(file.wstring());
}

}  // namespace

// ---- Startup ---------------------------------------------------------------------------------

TEST(Startup, NamesWindowStartsServerListsAddressesTechniciansAndClientCode) {
    App app(DirectoryFile({{"Zacharie", Scramble("tech-z.example.com")},
                           {"Albert", Scramble("192.168.10.20::5500")},
                           {"Marc", Scramble("[fe80::1]:1")}}) +
                "[autres]\r\nIntrus=00\r\n",
            "[identification]\r\nent_ref=4711\r\n");
    app.Start();
    ASSERT_NE(app.form, nullptr);

    EXPECT_EQ(TextOf(app.form), MainCaption());
    EXPECT_EQ(Received(app.ServerDir()), std::vector<std::wstring>{L"-run"});
    EXPECT_FALSE(fs::exists(app.OtherServerDir() / L"commands.log"));
    EXPECT_EQ(IniValue(app.ServerDir() / L"UltraVNC.ini", L"UltraVNC", L"passwd"),
              settings::VncServerPassword);

    // An empty first line, then one line per address of the host lookup.
    std::vector<std::wstring> log = app.LogLines();
    ASSERT_GE(log.size(), 2u) << testing::PrintToString(TextOf(app.Control(IDC_Memo2)));
    EXPECT_EQ(log[0], L"");
    static const std::wregex address(LR"(Adresse IP:\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_TRUE(std::regex_match(log[i], address)) << testing::PrintToString(log[i]);

    HWND list = app.Control(IDC_ListBox1);
    EXPECT_EQ(ListItems(list), (std::vector<std::wstring>{L"Zacharie", L"Albert", L"Marc"}));
    EXPECT_EQ(ListSelection(list), 0);
    EXPECT_EQ(TextOf(app.Control(IDC_entref_lbl)), L"Code Client:4711");
    EXPECT_EQ(app.Clock(), L"00:00:00");
}

// A host name that does not resolve ends the start after the server's "-run", without a word:
// no address line, no technician, no client code, no message box.
TEST(Startup, FailedHostLookupEndsTheStartSilently) {
    if (std::getenv("KALVANE_EXE"))
        GTEST_SKIP() << "only the test build looks up KALVANE_TEST_HOST_NAME";
    App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}),
            "[identification]\r\nent_ref=4711\r\n");
    SetEnvironmentVariableW(L"KALVANE_TEST_HOST_NAME", L"kalvane-test.invalid");
    app.Start();
    SetEnvironmentVariableW(L"KALVANE_TEST_HOST_NAME", nullptr);
    ASSERT_NE(app.form, nullptr);

    EXPECT_EQ(Received(app.ServerDir()), std::vector<std::wstring>{L"-run"});
    for (const std::wstring& line : app.LogLines()) EXPECT_EQ(line, L"");
    EXPECT_TRUE(ListItems(app.Control(IDC_ListBox1)).empty());
    EXPECT_EQ(TextOf(app.Control(IDC_entref_lbl)), L"...");
    EXPECT_TRUE(MessageBoxes(app.program->Pid()).empty());
}

TEST(Startup, ClientCodeDefaultsTo000AndMayBeEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> qorvel;
        std::wstring shown;
    };
    const Case cases[] = {
        {"no qorvel.ini", std::nullopt, L"Code Client:000"},
        {"no key", "[identification]\r\nautre=1\r\n", L"Code Client:000"},
        {"empty value", "[identification]\r\nent_ref=\r\n", L"Code Client:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}), c.qorvel);
        app.Start();
        ASSERT_NE(app.form, nullptr);
        EXPECT_EQ(TextOf(app.Control(IDC_entref_lbl)), c.shown);
    }
}

// Started from another working folder, with or without server folders of its own: the settings
// go beside the server, the server runs, and nothing else follows the working folder.
TEST(Startup, SettingsFileIsWrittenBesideTheServerWhateverTheWorkingFolder) {
    for (const bool workHasServerFolders : {true, false}) {
        SCOPED_TRACE(workHasServerFolders ? "working folder with 64 and 32"
                                          : "bare working folder");
        App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}),
                "[identification]\r\nent_ref=4711\r\n");
        const fs::path settingsFile = app.ServerDir() / L"UltraVNC.ini";
        WriteFileBytes(settingsFile,
                       "[UltraVNC]\r\npasswd=ANCIEN\r\npasswd2=AUTRE\r\n"
                       "[poll]\r\nTurboMode=1\r\n"
                       "[admin]\r\nPollfullscreen=0\r\nPortNumber=5900\r\n");
        const fs::path work = app.folder.Root() / L"ailleurs" / L"travail";
        fs::create_directories(work);
        if (workHasServerFolders) {
            fs::create_directories(work / L"64");
            fs::create_directories(work / L"32");
        }
        WriteFileBytes(work / L"kalvane.ini",
                       DirectoryFile({{"Leurre", Scramble("x.example.com")}}));
        WriteFileBytes(work.parent_path() / L"qorvel.ini", "[identification]\r\nent_ref=999\r\n");
        app.Start(work);
        ASSERT_NE(app.form, nullptr);

        struct Value {
            const wchar_t* section;
            const wchar_t* key;
            std::wstring value;
        };
        const Value values[] = {
            {L"UltraVNC", L"passwd", settings::VncServerPassword},
            {L"admin", L"Pollfullscreen", L"1"},
            {L"admin", L"RemoveWallpaper", L"1"},
            {L"admin", L"FileTransferEnabled", L"1"},
            {L"admin", L"BlankMonitorEnabled", L"1"},
            {L"admin", L"RemoveAero", L"1"},
            // Kept as they were.
            {L"UltraVNC", L"passwd2", L"AUTRE"},
            {L"poll", L"TurboMode", L"1"},
            {L"admin", L"PortNumber", L"5900"},
        };
        for (const Value& v : values)
            EXPECT_EQ(IniValue(settingsFile, v.section, v.key), v.value)
                << v.section << "/" << v.key;
        if (workHasServerFolders) {
            EXPECT_TRUE(fs::is_empty(work / L"64"));
            EXPECT_TRUE(fs::is_empty(work / L"32"));
        }
        EXPECT_TRUE(MessageBoxes(app.program->Pid()).empty());
        EXPECT_EQ(Received(app.ServerDir()), std::vector<std::wstring>{L"-run"});
        EXPECT_EQ(ListItems(app.Control(IDC_ListBox1)), std::vector<std::wstring>{L"Albert"});
        EXPECT_EQ(TextOf(app.Control(IDC_entref_lbl)), L"Code Client:4711");
    }
}

// Without its server folder the program cannot write the server's settings: the error box,
// then a window without server, technicians or client code.
TEST(Startup, MissingServerFolderStopsAfterTheError) {
    App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}),
            "[identification]\r\nent_ref=4711\r\n");
    fs::remove_all(app.ServerDir());
    Program program(app.folder.Exe());

    // The error comes before the window is shown.
    std::optional<MessageBoxView> box = WaitForMessageBox(program.Pid());
    ASSERT_TRUE(box.has_value()) << "no error box";
    EXPECT_EQ(box->caption, L"kalvane");
    EXPECT_NE(box->text.find(L"Impossible d'\u00e9crire dans"), std::wstring::npos)
        << testing::PrintToString(box->text);
    EXPECT_NE(box->text.find(L"\\" + WindowsBits() + L"\\UltraVNC.ini"), std::wstring::npos);
    EXPECT_TRUE(ShowsIcon(box->hwnd));
    ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));

    HWND form = program.WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TextOf(form), MainCaption());
    EXPECT_TRUE(ListItems(FindControl(form, IDC_ListBox1)).empty());
    EXPECT_EQ(TextOf(FindControl(form, IDC_entref_lbl)), L"...");
    EXPECT_EQ(LinesOf(TextOf(FindControl(form, IDC_Memo2))), std::vector<std::wstring>{L""});
}

// ---- Standard mode ---------------------------------------------------------------------------

TEST(StandardMode, ConnectsTheSelectedTechnicianAndWaitsForTheConnection) {
    App app(DirectoryFile({{"Zacharie", Scramble("tech-z.example.com")},
                           {"Albert", Scramble("192.168.10.20::5500")},
                           {"Marc", Scramble("[fe80::1]:1")}}));
    app.Start();
    ASSERT_NE(app.form, nullptr);
    HWND connect = app.Control(IDC_connect_quindo);
    const size_t before = app.LogLines().size();

    // First item selected from the start; the advanced page's box does not count here.
    Check(app.Control(IDC_chk_gardeconnection2));
    ClickImageButton(connect);
    ASSERT_TRUE(WaitForReceived(app.ServerDir(), 2));
    EXPECT_EQ(Received(app.ServerDir()),
              (std::vector<std::wstring>{L"-run", L"-connect tech-z.example.com"}));
    ASSERT_TRUE(WaitUntil([&] { return app.LogLines().size() == before + 2; }, 5s));
    std::vector<std::wstring> log = app.LogLines();
    ExpectLaunchLine(app, log[before], L"-connect tech-z.example.com");
    EXPECT_EQ(log[before + 1], L"");

    // Nobody answers at that address: the band says so, and the clock waits for a connection.
    EXPECT_TRUE(WaitUntil(
        [&] { return TextOf(app.Control(IDC_etat_lbl)) == L"Connexion en cours\u2026"; }, 5s));
    Sleep(2s);
    EXPECT_EQ(app.Clock(), L"00:00:00");

    SelectListItem(app.Control(IDC_ListBox1), 1);
    Check(app.Control(IDC_chk_gardeconnection));
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(app.Control(IDC_ListBox1)) == 1; }, 5s));
    ClickImageButton(connect);
    ASSERT_TRUE(WaitForReceived(app.ServerDir(), 3));
    EXPECT_EQ(Received(app.ServerDir()).back(), L"-autoreconnect -connect 192.168.10.20::5500");
    ASSERT_TRUE(WaitUntil([&] { return app.LogLines().size() == before + 4; }, 5s));
    log = app.LogLines();
    ExpectLaunchLine(app, log[before + 2], L"-autoreconnect -connect 192.168.10.20::5500");
    EXPECT_EQ(log[before + 3], L"");
    EXPECT_EQ(app.Clock(), L"00:00:00");
}

// Each failure shows its box, and neither logs nor launches anything, nor starts the clock.
TEST(StandardMode, FailuresShowTheirMessageAndLaunchNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> directory;
        bool withServer;
        std::wstring message;  // for the missing server: the text around the server folder
        bool errorBox;         // the default error box (with its icon), else a plain box
    };
    const std::wstring missingServer = L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:";
    const Case cases[] = {
        {"missing server", DirectoryFile({{"Albert", Scramble("a.example.com")}}), false,
         missingServer, false},
        {"key without value", DirectoryFile({{"Vide", ""}, {"Albert", Scramble("a.example.com")}}),
         true, L"Technicien non configur\u00e9 !", false},
        {"empty list", std::nullopt, true, L"Choisissez d'abord un technicien dans la liste.",
         false},
        {"invalid pair", DirectoryFile({{"Albert", Scramble("ab") + "4G12"}}), true,
         L"'$4G' n'est pas une valeur enti\u00e8re correcte.", true},
        {"option in address", DirectoryFile({{"Albert", Scramble("host -evil")}}), true,
         L"Adresse du technicien invalide : host -evil", false},
        {"control characters", DirectoryFile({{"Albert", Scramble("evil\r\n-x")}}), true,
         L"Adresse du technicien invalide : evil\\x0D\\x0A-x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(c.directory);
        if (!c.withServer) fs::remove(app.ServerDir() / L"WinVNC.exe");
        app.Start();
        ASSERT_NE(app.form, nullptr);
        const std::wstring logBefore = TextOf(app.Control(IDC_Memo2));
        const std::vector<std::wstring> receivedBefore = Received(app.ServerDir());

        ClickImageButton(app.Control(IDC_connect_quindo));
        std::optional<MessageBoxView> box = WaitForMessageBox(app.program->Pid());
        ASSERT_TRUE(box.has_value()) << "no message box";
        EXPECT_EQ(box->caption, L"kalvane");
        if (c.withServer) {
            EXPECT_EQ(box->text, c.message);
        } else {
            // "...la:" + the server folder + "\r" + "Réinstaller le programme ".
            const std::wstring tail =
                L"\r"
                L"R\u00e9installer le programme ";
            const std::wstring& text = box->text;
            ASSERT_GT(text.size(), c.message.size() + tail.size()) << testing::PrintToString(text);
            EXPECT_EQ(text.substr(0, c.message.size()), c.message);
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
            std::wstring folder =
                text.substr(c.message.size(), text.size() - c.message.size() - tail.size());
            EXPECT_EQ(folder.substr(folder.size() - 4), L"\\" + WindowsBits() + L"\\");
            EXPECT_TRUE(SamePath(folder, app.ServerDir())) << testing::PrintToString(folder);
        }
        EXPECT_EQ(ShowsIcon(box->hwnd), c.errorBox);
        ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));

        Sleep(1500ms);
        EXPECT_EQ(app.Clock(), L"00:00:00");
        EXPECT_EQ(TextOf(app.Control(IDC_Memo2)), logBefore);
        EXPECT_EQ(Received(app.ServerDir()), receivedBefore);
        EXPECT_TRUE(MessageBoxes(app.program->Pid()).empty());
    }
}

// ---- Advanced mode ---------------------------------------------------------------------------

TEST(AdvancedMode, ConnectsThroughTheRepeaterOnTheChosenChannel) {
    App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}));
    app.Start();
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(ClickTab(app.Control(IDC_PageControl1), L"Mode avanc\u00e9"))
        << "cannot click the tab (xdotool?)";
    HWND connect = app.Control(IDC_connect_rpeteur);
    HWND channels = app.Control(IDC_id_display);
    const std::wstring repeater = std::wstring(L" -connect ") + settings::RepeaterHost + L"::80";

    // No channel picked: a plain message that says what to do, nothing launched or logged.
    const std::wstring logBefore = TextOf(app.Control(IDC_Memo2));
    ClickImageButton(connect);
    std::optional<MessageBoxView> box = WaitForMessageBox(app.program->Pid());
    ASSERT_TRUE(box.has_value()) << "no message box";
    EXPECT_EQ(box->caption, L"kalvane");
    EXPECT_EQ(box->text, L"Choisissez d'abord un canal dans la liste.");
    EXPECT_FALSE(ShowsIcon(box->hwnd));
    ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));
    EXPECT_EQ(TextOf(app.Control(IDC_Memo2)), logBefore);

    struct Case {
        int index;
        bool keep;
        std::wstring parameters;
    };
    const Case cases[] = {
        // The standard page's box has no effect here.
        {9, false, L"-id:8810" + repeater},
        {2, true, L" -autoreconnect -id:883" + repeater},
    };
    size_t received = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const size_t before = app.LogLines().size();
        SelectListItem(channels, c.index);
        Check(app.Control(c.keep ? IDC_chk_gardeconnection2 : IDC_chk_gardeconnection));
        ASSERT_TRUE(WaitUntil([&] { return ListSelection(channels) == c.index; }, 5s));
        ClickImageButton(connect);
        ASSERT_TRUE(WaitForReceived(app.ServerDir(), ++received));
        // The stand-in drops only the one blank that separates the program from its parameters.
        EXPECT_EQ(Received(app.ServerDir()).back(), c.parameters);
        ASSERT_TRUE(WaitUntil([&] { return app.LogLines().size() == before + 2; }, 5s));
        std::vector<std::wstring> log = app.LogLines();
        ExpectLaunchLine(app, log[before], c.parameters);
        EXPECT_EQ(log[before + 1], L"");
    }
    EXPECT_NE(app.LogLines().at(app.LogLines().size() - 2).find(L"WinVNC.exe  -autoreconnect"),
              std::wstring::npos);

    // Nothing listens on the repeater's port here: the clock waits for a connection.
    Sleep(1500ms);
    EXPECT_EQ(app.Clock(), L"00:00:00");
}
