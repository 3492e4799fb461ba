// End-to-end: the startup sequence (caption, server settings file, "-run", address lines,
// technician list, client code), both connect buttons, the server run only from the program's
// own server folder, and the signed build's check of the directory file beside it, checked
// against the WinVNC.exe stand-in's record of the command lines it received.
#include <gtest/gtest.h>

#include <algorithm>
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
                 const std::optional<std::string>& qorvel = std::nullopt,
                 const ProgramFolder::Options& options = {})
        : folder(options) {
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

const std::wstring kNoServerPrefix = L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:";

// The missing server's plain box: "...la:" + the absolute server folder of the program ("64\" or
// "32\" of `programDir`, which need not exist) + "\r" + "Réinstaller le programme ".
void ExpectNoServerBox(const MessageBoxView& box, const fs::path& programDir) {
    const std::wstring tail =
        L"\r"
        L"R\u00e9installer le programme ";
    const std::wstring& text = box.text;
    EXPECT_EQ(box.caption, L"kalvane");
    EXPECT_FALSE(ShowsIcon(box.hwnd));
    ASSERT_GT(text.size(), kNoServerPrefix.size() + tail.size()) << testing::PrintToString(text);
    EXPECT_EQ(text.substr(0, kNoServerPrefix.size()), kNoServerPrefix);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    const std::wstring folder =
        text.substr(kNoServerPrefix.size(), text.size() - kNoServerPrefix.size() - tail.size());
    const std::wstring bitsFolder = L"\\" + WindowsBits() + L"\\";
    ASSERT_GT(folder.size(), bitsFolder.size());
    EXPECT_EQ(folder.substr(folder.size() - bitsFolder.size()), bitsFolder);
    EXPECT_TRUE(SamePath(folder.substr(0, folder.size() - bitsFolder.size() + 1), programDir))
        << testing::PrintToString(folder);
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
    // Only the test build looks up KALVANE_TEST_HOST_NAME in place of the computer's name.
    App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}),
            "[identification]\r\nent_ref=4711\r\n", {.program = TestBuildExe()});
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

// A lone kalvane.exe (a browser's Downloads folder, no server folder beside it) or one whose
// server folder lacks WinVNC.exe, with a WinVNC.exe dropped in its own folder and in its working
// folder: the start, both connect buttons, the end button and the close say where the server
// should be, or stay quiet, and never run either of the others.
TEST(Startup, ServerRunsOnlyFromTheProgramsOwnServerFolder) {
    const auto stub = VncStubExe();
    if (!stub) GTEST_SKIP() << "this build has no WinVNC.exe stand-in";
    for (const bool emptyServerFolder : {false, true}) {
        SCOPED_TRACE(emptyServerFolder ? "server folder without WinVNC.exe, started elsewhere"
                                       : "lone program, started in its own folder");
        App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}),
                "[identification]\r\nent_ref=4711\r\n");
        fs::remove_all(app.ServerDir());
        fs::remove_all(app.OtherServerDir());
        if (emptyServerFolder) fs::create_directories(app.ServerDir());
        fs::path work = app.folder.ProgramDir();
        if (emptyServerFolder) {
            work = app.folder.Root() / L"travail";
            fs::create_directories(work);
        }
        std::vector<fs::path> planted = {app.folder.ProgramDir()};
        if (emptyServerFolder) planted.push_back(work);
        for (const fs::path& folder : planted)
            fs::copy_file(*stub, folder / L"WinVNC.exe", fs::copy_options::overwrite_existing);
        const auto nothingRan = [&] {
            for (const fs::path& folder : planted)
                EXPECT_FALSE(fs::exists(folder / L"commands.log"))
                    << Narrow(folder.wstring()) << ": " << testing::PrintToString(Received(folder));
        };

        Program program(app.folder.Exe(), work);
        std::optional<MessageBoxView> box = WaitForMessageBox(program.Pid());
        ASSERT_TRUE(box.has_value()) << "the start said nothing";
        ExpectNoServerBox(*box, app.folder.ProgramDir());
        ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));
        app.form = program.WaitForMainWindow();
        ASSERT_NE(app.form, nullptr);
        // The start stopped there: no settings, no address, technician or client code.
        EXPECT_EQ(TextOf(app.form), MainCaption());
        EXPECT_FALSE(fs::exists(app.ServerDir() / L"UltraVNC.ini"));
        for (const fs::path& folder : planted) EXPECT_FALSE(fs::exists(folder / L"UltraVNC.ini"));
        EXPECT_TRUE(ListItems(app.Control(IDC_ListBox1)).empty());
        EXPECT_EQ(TextOf(app.Control(IDC_entref_lbl)), L"...");
        EXPECT_EQ(app.LogLines(), std::vector<std::wstring>{L""});

        // Both connect buttons say the same, and launch and log nothing.
        const auto clickSaysNoServer = [&](HWND button) {
            ClickImageButton(button);
            std::optional<MessageBoxView> said = WaitForMessageBox(program.Pid());
            ASSERT_TRUE(said.has_value()) << "no message box";
            ExpectNoServerBox(*said, app.folder.ProgramDir());
            ASSERT_TRUE(PressMessageBoxButton(*said, L"OK"));
        };
        clickSaysNoServer(app.Control(IDC_connect_quindo));
        ASSERT_TRUE(ClickTab(app.Control(IDC_PageControl1), L"Mode avanc\u00e9"))
            << "cannot click the tab (xdotool?)";
        SelectListItem(app.Control(IDC_id_display), 2);
        clickSaysNoServer(app.Control(IDC_connect_rpeteur));
        EXPECT_EQ(app.LogLines(), std::vector<std::wstring>{L""});
        // No session could start: the end button stays disabled, and a click does nothing.
        HWND end = app.Control(IDC_fin_session);
        EXPECT_FALSE(IsWindowEnabled(end));
        ClickImageButton(end);
        Sleep(1s);
        EXPECT_TRUE(MessageBoxes(program.Pid()).empty());
        nothingRan();

        // The close sends "-kill" to no file, and asks nothing.
        EXPECT_TRUE(program.CloseAndWait(kCloseTimeout)) << Narrow(program.DescribeUnclosed());
        nothingRan();

        // The planted copies do record what they are given: the test can see them run.
        StartedProcess run = StartProcess(work / L"WinVNC.exe", L" -kill", work);
        ASSERT_TRUE(run.process);
        WaitForSingleObject(run.process.Get(), 10000);
        EXPECT_EQ(Received(work), std::vector<std::wstring>{L"-kill"});
    }
}

// A file that Wine may not write to, whoever runs the tests: without write permission, and
// immutable where the tests run as root (chattr needs root, whom permissions do not stop).
class LockedFile {
  public:
    explicit LockedFile(fs::path file) : file_(std::move(file)) {
        RunUnix(L"chmod a-w '" + UnixPathOf(file_) + L"'; chattr +i '" + UnixPathOf(file_) +
                L"' 2>/dev/null; true");
    }
    ~LockedFile() {
        RunUnix(L"chattr -i '" + UnixPathOf(file_) + L"' 2>/dev/null; chmod u+w '" +
                UnixPathOf(file_) + L"'");
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    // Whether a write is really refused here.
    bool Locked() const {
        const platform::OwnedFile handle(CreateFileW(file_.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, 0, nullptr));
        return !handle;
    }

  private:
    fs::path file_;
};

// Installed where the user cannot write: a settings file that already holds every value needs no
// write, and the start goes on; one that lacks a value cannot be completed, and the message
// names the folder and says who must prepare it.
TEST(Startup, ReadOnlyServerFolderWorksWhenItsSettingsArePrepared) {
    const std::string complete =
        std::string("[UltraVNC]\r\npasswd=") + Narrow(settings::VncServerPassword) +
        "\r\n[admin]\r\nPollfullscreen=1\r\nRemoveWallpaper=1\r\n"
        "FileTransferEnabled=1\r\nBlankMonitorEnabled=1\r\nRemoveAero=1\r\n"
        "SocketConnect=0\r\nHTTPConnect=0\r\n";
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "a value missing");
        App app(DirectoryFile({{"Albert", Scramble("a.example.com")}}));
        const fs::path file = app.ServerDir() / L"UltraVNC.ini";
        const std::string bytes =
            prepared ? complete : complete.substr(0, complete.find("RemoveAero"));
        WriteFileBytes(file, bytes);
        const LockedFile locked(file);
        if (!locked.Locked()) GTEST_SKIP() << "no file can be made read-only for Wine here";
        Program program(app.folder.Exe());
        if (prepared) {
            app.form = program.WaitForMainWindow();
            ASSERT_NE(app.form, nullptr);
            EXPECT_TRUE(WaitForReceived(app.ServerDir(), 1));
            EXPECT_EQ(Received(app.ServerDir()), std::vector<std::wstring>{L"-run"});
            EXPECT_TRUE(MessageBoxes(program.Pid()).empty());
            EXPECT_EQ(ListItems(app.Control(IDC_ListBox1)), std::vector<std::wstring>{L"Albert"});
        } else {
            std::optional<MessageBoxView> box = WaitForMessageBox(program.Pid());
            ASSERT_TRUE(box.has_value()) << "no error box";
            const std::wstring start = L"Impossible d'\u00e9crire dans ";
            const std::wstring end =
                L" : un administrateur doit pr\u00e9parer ce dossier (voir la documentation).";
            ASSERT_EQ(box->text.rfind(start, 0), 0u) << testing::PrintToString(box->text);
            ASSERT_GT(box->text.size(), start.size() + end.size());
            EXPECT_EQ(box->text.substr(box->text.size() - end.size()), end);
            EXPECT_TRUE(SamePath(
                box->text.substr(start.size(), box->text.size() - start.size() - end.size()),
                app.ServerDir()))
                << testing::PrintToString(box->text);
            ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));
            app.form = program.WaitForMainWindow();
            ASSERT_NE(app.form, nullptr);
            EXPECT_TRUE(ListItems(app.Control(IDC_ListBox1)).empty());
            EXPECT_FALSE(fs::exists(app.ServerDir() / L"commands.log"));
        }
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

// ---- Standard mode ---------------------------------------------------------------------------

TEST(StandardMode, ConnectsTheSelectedTechnicianAndWaitsForTheConnection) {
    App app(DirectoryFile({{"Zacharie", Scramble("tech-z.example.com")},
                           {"Albert", Scramble("192.168.10.20::5500")},
                           {"Marc", Scramble("[fe80::1]:1")}}));
    app.Start();
    ASSERT_NE(app.form, nullptr);
    HWND connect = app.Control(IDC_connect_quindo);
    // The example names resolve nowhere: a line says so once the lookup, which runs apart from
    // the window, has failed; when that comes depends on the machine's name server, so those
    // lines are checked apart from the command's lines.
    const std::wstring notFound = L"Adresse introuvable : ";
    const auto commandLines = [&] {
        std::vector<std::wstring> lines = app.LogLines();
        std::erase_if(lines, [&](const std::wstring& line) {
            if (line.rfind(notFound, 0) != 0) return false;
            EXPECT_EQ(line.rfind(notFound + L"tech-z.example.com (", 0), 0u) << Narrow(line);
            return true;
        });
        return lines;
    };
    const size_t before = commandLines().size();

    // First item selected from the start; the advanced page's box, checked, does not count here.
    HWND pages = app.Control(IDC_PageControl1);
    ASSERT_TRUE(ClickTab(pages, L"Mode avanc\u00e9")) << "cannot click the tab (xdotool?)";
    Check(app.Control(IDC_chk_gardeconnection2));
    ASSERT_TRUE(ClickTab(pages, L"Mode standard"));
    ClickImageButton(connect);
    ASSERT_TRUE(WaitForReceived(app.ServerDir(), 2));
    EXPECT_EQ(Received(app.ServerDir()),
              (std::vector<std::wstring>{L"-run", L"-connect tech-z.example.com"}));
    ASSERT_TRUE(WaitUntil([&] { return commandLines().size() == before + 2; }, 5s));
    std::vector<std::wstring> log = commandLines();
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
    ASSERT_TRUE(WaitUntil([&] { return commandLines().size() == before + 4; }, 5s));
    log = commandLines();
    ExpectLaunchLine(app, log[before + 2], L"-autoreconnect -connect 192.168.10.20::5500");
    EXPECT_EQ(log[before + 3], L"");
    EXPECT_EQ(app.Clock(), L"00:00:00");
}

// Each failure shows its box, and neither logs nor launches anything, nor starts the clock.
TEST(StandardMode, FailuresShowTheirMessageAndLaunchNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> directory;
        std::wstring message;
        bool errorBox;  // the default error box (with its icon), else a plain box
    };
    // The missing server: Startup.ServerRunsOnlyFromTheProgramsOwnServerFolder.
    const Case cases[] = {
        {"key without value", DirectoryFile({{"Vide", ""}, {"Albert", Scramble("a.example.com")}}),
         L"Technicien non configur\u00e9 !", false},
        {"empty list", std::nullopt, L"Choisissez d'abord un technicien dans la liste.", false},
        {"invalid pair", DirectoryFile({{"Albert", Scramble("ab") + "4G12"}}),
         L"'$4G' n'est pas une valeur enti\u00e8re correcte.", true},
        {"option in address", DirectoryFile({{"Albert", Scramble("host -evil")}}),
         L"Adresse du technicien invalide : host -evil", false},
        {"control characters", DirectoryFile({{"Albert", Scramble("evil\r\n-x")}}),
         L"Adresse du technicien invalide : evil\\x0D\\x0A-x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(c.directory);
        app.Start();
        ASSERT_NE(app.form, nullptr);
        const std::wstring logBefore = TextOf(app.Control(IDC_Memo2));
        const std::vector<std::wstring> receivedBefore = Received(app.ServerDir());

        ClickImageButton(app.Control(IDC_connect_quindo));
        std::optional<MessageBoxView> box = WaitForMessageBox(app.program->Pid());
        ASSERT_TRUE(box.has_value()) << "no message box";
        EXPECT_EQ(box->caption, L"kalvane");
        EXPECT_EQ(box->text, c.message);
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

// ---- Signed directories ------------------------------------------------------------------------
// kalvane_signed.exe is the program built with the two test keys of tests/keys; the directory of
// tests/plant/signed-directory.ini is signed with the first.

namespace {

std::string SignedDirectoryFile() {
    return ReadFileBytes(SourceDir() / L"tests" / L"plant" / L"signed-directory.ini");
}

// The first signed technician's address, as the program decrypts it.
std::wstring SignedAlbertAddress() {
    const std::string file = SignedDirectoryFile();
    const size_t start = file.find("Albert=") + 7;
    const std::string hex = file.substr(start, file.find('\r', start) - start);
    const std::vector<uint8_t> bytes =
        directory::DecryptBytes(Wide(hex), settings::DirectoryStartKey,
                                settings::DirectoryKeyMultiplier, settings::DirectoryKeyAddend);
    return std::wstring(bytes.begin(), bytes.end());
}

ProgramFolder::Options SignedProgram() {
#ifdef KALVANE_SIGNED_EXE_PATH
    return {.program = fs::path(WindowsPathOf(KALVANE_SIGNED_EXE_PATH))};
#else
    return {};
#endif
}

// Clicks "Lancer la kalvane" on the standard page and answers the box it must show.
void ConnectIsRefused(App& app, const std::wstring& message) {
    ClickImageButton(app.Control(IDC_connect_quindo));
    std::optional<MessageBoxView> box = WaitForMessageBox(app.program->Pid());
    ASSERT_TRUE(box.has_value()) << "no message box";
    EXPECT_EQ(box->text, message);
    ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));
}

}  // namespace

// A directory file dropped beside the signed build, unsigned or changed after signing, lists
// nobody, says why in one line of the log pane, and no connect goes out for it.
TEST(SignedDirectory, FileBesideTheProgramThatFailsItsSignatureListsNobody) {
#ifndef KALVANE_SIGNED_EXE_PATH
    GTEST_SKIP() << "this build has no kalvane_signed.exe";
#endif
    const std::string good = SignedDirectoryFile();
    ASSERT_EQ(good.rfind(";kalvane-signature ", 0), 0u);
    std::string changed = good;
    changed[changed.find("Albert=") + 7] = '6';  // one hex digit of the address: '7' before
    const struct Case {
        const char* label;
        std::string file;
        std::wstring line;  // before the file's path and ")"
    } cases[] = {
        {"unsigned", good.substr(good.find("[techniciens]")),
         L"La liste des techniciens n'est pas sign\u00e9e : aucun technicien propos\u00e9 ("},
        {"one byte changed after signing", changed,
         L"La signature de la liste des techniciens n'est pas valide : aucun technicien "
         L"propos\u00e9 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        App app(c.file, std::nullopt, SignedProgram());
        app.Start();
        ASSERT_NE(app.form, nullptr);
        EXPECT_TRUE(ListItems(app.Control(IDC_ListBox1)).empty());
        const std::vector<std::wstring> log = app.LogLines();
        const auto said = std::count_if(log.begin(), log.end(), [&](const std::wstring& line) {
            return line.rfind(c.line, 0) == 0;
        });
        EXPECT_EQ(said, 1) << testing::PrintToString(log);
        const std::wstring& last = log.back();
        ASSERT_EQ(last.rfind(c.line, 0), 0u) << testing::PrintToString(last);
        EXPECT_TRUE(SamePath(last.substr(c.line.size(), last.size() - c.line.size() - 1),
                             app.folder.ProgramDir() / L"kalvane.ini"))
            << testing::PrintToString(last);
        EXPECT_EQ(last.back(), L')');

        ConnectIsRefused(app, L"Choisissez d'abord un technicien dans la liste.");
        Sleep(1s);
        EXPECT_EQ(Received(app.ServerDir()), std::vector<std::wstring>{L"-run"});
    }
}

// The same file correctly signed loads; changed on disk afterwards, its names find no address.
TEST(SignedDirectory, FileCorrectlySignedLoadsAndIsCheckedAgainAtEachConnect) {
#ifndef KALVANE_SIGNED_EXE_PATH
    GTEST_SKIP() << "this build has no kalvane_signed.exe";
#endif
    const std::string good = SignedDirectoryFile();
    App app(good, std::nullopt, SignedProgram());
    app.Start();
    ASSERT_NE(app.form, nullptr);
    EXPECT_EQ(ListItems(app.Control(IDC_ListBox1)),
              (std::vector<std::wstring>{L"Albert", L"Marc"}));
    for (const std::wstring& line : app.LogLines())
        EXPECT_TRUE(line.empty() || line.rfind(L"Adresse IP:", 0) == 0)
            << testing::PrintToString(line);

    ClickImageButton(app.Control(IDC_connect_quindo));
    ASSERT_TRUE(WaitForReceived(app.ServerDir(), 2));
    EXPECT_EQ(Received(app.ServerDir()).back(), L"-connect " + SignedAlbertAddress());

    // The file replaced behind the list: the lookup reads it again, and refuses it.
    std::string changed = good;
    changed[changed.find("Albert=") + 7] = '6';
    WriteFileBytes(app.folder.ProgramDir() / L"kalvane.ini", changed);
    ConnectIsRefused(app, L"Technicien non configur\u00e9 !");
    Sleep(1s);
    EXPECT_EQ(Received(app.ServerDir()).size(), 2u);
}
