// End-to-end: the directory update ("Récupérer liste à jour" and "S") of the real program
// against a real HTTPS server on the loopback, with a certificate of a test authority trusted
// in this Wine prefix only. tests/https/run_e2e_update.sh sets that up; it passes the file in
// which the server reads, on every request, how to answer (KALVANE_TEST_SCENARIO). Without it
// these tests are skipped.
// clang-format off
#include "Listener.h"  // winsock2.h before windows.h
#include "Harness.h"
#include <tlhelp32.h>  // needs windows.h first
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>

#include "Scramble.h"
#include "WatchdogHarness.h"
#include "app/ControlIds.h"
#include "platform/PathText.h"
#include "tests/https/ServerAnswer.h"

using namespace e2e;

namespace {

const wchar_t* const kClosingLine = L"Mise \u00e0 jour du INI termin\u00e9!";
const wchar_t* const kQuestion = L"\u00cates vous s\u00fbr de mettre \u00e0 jour le fichier INI?";
constexpr Millis kBoxTimeout = 60s;

// The directory that lies in the program folder before each test, dated long ago so that a
// rewrite with the same bytes would still show.
const std::string kOldDirectory = "[techniciens]\r\nAncien Un=41424344\r\nAncien Deux=45464748\r\n";
const std::vector<std::wstring> kOldNames = {L"Ancien Un", L"Ancien Deux"};

using test_server::Answer;

std::optional<fs::path> ScenarioFile() {
    const char* value = std::getenv("KALVANE_TEST_SCENARIO");
    if (!value || !*value) return std::nullopt;
    return fs::path(WindowsPathOf(value));
}

void Serve(const Answer& answer) {
    ASSERT_TRUE(test_server::WriteScenario(*ScenarioFile(), answer));
}

FILETIME WriteTime(const fs::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

void DateLongAgo(const fs::path& file) {
    SYSTEMTIME when{2020, 1, 3, 1, 8, 30, 0, 0};
    FILETIME time{};
    SystemTimeToFileTime(&when, &time);
    const platform::OwnedFile handle(CreateFileW(
        file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle);
    SetFileTime(handle.Get(), nullptr, nullptr, &time);
}

std::set<std::wstring> FilesIn(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

std::wstring FileNameOfProcess(HANDLE process) {
    std::wstring image(32768, L'\0');
    DWORD size = DWORD(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return {};
    image.resize(size);
    return platform::FileNameOf(image);
}

// Wine's CreateProcessW refuses a program path of MAX_PATH characters or more, its loader
// started from the Unix side does not: so a program with such a path is started that way, and
// found again by its window. Returns the process, or none.
platform::OwnedHandle StartFromUnix(const ProgramFolder& folder, HWND& form) {
    const char* loader = std::getenv("WINELOADER");
    std::wstring wine = loader && *loader ? Widen(loader) : L"/usr/lib/wine/wine64";
    std::wstring command = L"(cd '" + UnixPathOf(folder.ProgramDir()) + L"' && exec " + wine +
                           L" '" + UnixPathOf(folder.Exe()) + L"' >/dev/null 2>&1 &)";
    if (RunUnix(command) != 0) return {};
    const std::wstring name = folder.Exe().filename().wstring();
    HANDLE found = nullptr;
    WaitUntil([&] {
        struct Search {
            const std::wstring* name;
            HANDLE process;
            HWND form;
        } search{&name, nullptr, nullptr};
        EnumWindows(
            [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                if (!IsWindowVisible(hwnd) || ClassNameOf(hwnd) != L"TForm1") return TRUE;
                DWORD pid = 0;
                GetWindowThreadProcessId(hwnd, &pid);
                platform::OwnedHandle process(
                    OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE,
                                FALSE, pid));
                if (process &&
                    _wcsicmp(FileNameOfProcess(process.Get()).c_str(), s->name->c_str()) == 0) {
                    s->process = process.Release();
                    s->form = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            LPARAM(&search));
        found = search.process;
        form = search.form;
        return found != nullptr;
    });
    return platform::OwnedHandle(found);
}

// Ends every process whose program lies in the folder (the server stand-in).
void EndProcessesIn(const fs::path& folder) {
    const platform::OwnedSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        const platform::OwnedHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                        entry.th32ProcessID));
        if (!process) continue;
        std::wstring image(32768, L'\0');
        DWORD size = DWORD(image.size());
        if (QueryFullProcessImageNameW(process.Get(), 0, image.data(), &size) &&
            _wcsnicmp(image.c_str(), folder.c_str(), folder.wstring().size()) == 0) {
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), 5000);
        }
    }
}

void ExpectConfirmation(const MessageBoxView& box) {
    EXPECT_EQ(box.caption, L"Confirmer");
    EXPECT_EQ(box.text, kQuestion);
    EXPECT_EQ(box.buttons, (std::vector<std::wstring>{L"&Oui", L"&Non", L"Annuler"}));
}

// A started program whose folder holds the old directory, with its second technician
// selected (so that a reload visibly selects the first again).
struct Session {
    explicit Session(ProgramFolder::Options options = {}, bool startFromUnix = false,
                     std::string startDirectory = kOldDirectory)
        : folder(options),
          directory(fs::path(folder.Exe()).replace_extension(L".ini")),
          oldDirectory(std::move(startDirectory)) {
        WriteFileBytes(directory, oldDirectory);
        DateLongAgo(directory);
        oldTime = WriteTime(directory);
        if (startFromUnix) {
            unixStarted = StartFromUnix(folder, form);
            EXPECT_TRUE(unixStarted) << "the program did not start from the Unix side";
        } else {
            program.emplace(folder.Exe());
            form = program->WaitForMainWindow();
        }
        if (!form) return;
        memo = FindControl(form, IDC_Memo2);
        list = FindControl(form, IDC_ListBox1);
        update = FindControl(form, IDC_ImgBtn1);
        save = FindControl(form, IDC_Button3);
        startNames = ListItems(list);
        // Windows' profile functions read no file whose path is that long, so the list is
        // empty then; it must stay so.
        if (directory.wstring().size() >= MAX_PATH) {
            EXPECT_EQ(startNames, std::vector<std::wstring>{});
            return;
        }
        EXPECT_EQ(startNames, kOldNames);
        SelectListItem(list, 1);
        WaitUntil([&] { return ListSelection(list) == 1; }, 5s);
        startSelection = ListSelection(list);
        EXPECT_EQ(startSelection, 1);
    }
    ~Session() {
        if (!unixStarted) return;
        PostMessageW(form, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(unixStarted.Get(), 15000) != WAIT_OBJECT_0)
            TerminateProcess(unixStarted.Get(), 1);
        EndProcessesIn(folder.ProgramDir());
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Ready() const { return form && memo && list && update && save; }
    DWORD Pid() const { return program ? program->Pid() : GetProcessId(unixStarted.Get()); }

    // The first box the program shows, or a failure.
    std::optional<MessageBoxView> NextBox() {
        auto box = WaitForMessageBox(Pid(), kBoxTimeout);
        EXPECT_TRUE(box.has_value()) << "no message box appeared";
        return box;
    }
    void Press(const MessageBoxView& box, const std::wstring& button) {
        ASSERT_TRUE(PressMessageBoxButton(box, button)) << "no button " << Narrow(button);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }))
            << "the box did not close";
    }
    // No further box shows up within a moment.
    void ExpectNoBox() {
        Sleep(700ms);
        for (const auto& box : MessageBoxes(Pid()))
            ADD_FAILURE() << "unexpected box \"" << Narrow(box.caption)
                          << "\": " << Narrow(box.text);
    }
    // "Récupérer liste à jour" answered "&Oui", the pane holding `pane` meanwhile.
    void UpdateConfirmed(const std::wstring& pane) {
        ClickImageButton(update);
        auto box = NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        EXPECT_EQ(TextOf(memo), pane);
        Press(*box, L"&Oui");
    }
    void ExpectOldDirectoryUntouched() {
        EXPECT_EQ(ReadFileBytes(directory), oldDirectory);
        EXPECT_TRUE(SameTime(WriteTime(directory), oldTime)) << "the directory file was rewritten";
        EXPECT_EQ(ListItems(list), startNames);
        EXPECT_EQ(ListSelection(list), startSelection);
    }

    ProgramFolder folder;
    fs::path directory;
    std::string oldDirectory;
    FILETIME oldTime{};
    std::vector<std::wstring> startNames;
    int startSelection = -1;
    std::optional<Program> program;
    platform::OwnedHandle unixStarted;
    HWND form = nullptr, memo = nullptr, list = nullptr, update = nullptr, save = nullptr;
};

class DirectoryUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ScenarioFile())
            GTEST_SKIP() << "KALVANE_TEST_SCENARIO is not set: run tests/https/run_e2e_update.sh";
    }
};

}  // namespace

// ---- Downloaded and saved ---------------------------------------------------------------------

TEST_F(DirectoryUpdate, ConfirmedDownloadBecomesTheFileAndTheListIsReloaded) {
    const std::wstring text =
        L"[techniciens]\r\nNouveau Premier=4a4b\r\nNouveau Second=4c4d\r\n"
        L"[notes]\r\n\u00c9quipe=Montr\u00e9al \u20ac\r\n";
    Serve({.body = Narrow(text)});
    Session app;
    ASSERT_TRUE(app.Ready());

    ClickImageButton(app.update);
    auto box = app.NextBox();
    ASSERT_TRUE(box);
    ExpectConfirmation(*box);
    // The pane is the editor of the new file: it holds exactly the download now.
    const std::wstring shown = TextOf(app.memo);
    EXPECT_EQ(shown, text);
    app.Press(*box, L"&Oui");

    EXPECT_TRUE(WaitUntil([&] { return TextOf(app.memo) == std::wstring(kClosingLine) + L"\r\n"; }))
        << Narrow(TextOf(app.memo));
    EXPECT_EQ(ReadFileBytes(app.directory), Narrow(shown));  // UTF-8, no byte-order mark added
    EXPECT_EQ(ListItems(app.list),
              (std::vector<std::wstring>{L"Nouveau Premier", L"Nouveau Second"}));
    EXPECT_EQ(ListSelection(app.list), 0);
    app.ExpectNoBox();
}

TEST_F(DirectoryUpdate, AnyAnswerButYesKeepsTheFileAndStillShowsTheClosingLine) {
    Serve({.body = "[techniciens]\r\nPirate=4142\r\n"});
    for (const wchar_t* answer : {L"&Non", L"Annuler"}) {
        SCOPED_TRACE(Narrow(answer));
        Session app;
        ASSERT_TRUE(app.Ready());
        ClickImageButton(app.update);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        app.Press(*box, answer);

        EXPECT_TRUE(WaitUntil([&] {
            return !TextOf(app.memo).empty() &&
                   TextOf(app.memo).find(L"Pirate") == std::wstring::npos;
        }));
        EXPECT_EQ(TextOf(app.memo), std::wstring(kClosingLine) + L"\r\n");
        app.ExpectOldDirectoryUntouched();
        app.ExpectNoBox();
    }
}

// Each answer is decoded to the text the pane shows, and saved back as that text in UTF-8.
TEST_F(DirectoryUpdate, BodyIsDecodedByItsCharsetAndSavedAsUtf8) {
    const std::wstring plain = L"[techniciens]\r\nChlo\u00e9 Z\u00fcrcher=4142\r\n";
    const struct Case {
        const char* label;
        Answer answer;
        std::wstring pane;
    } cases[] = {
        {"UTF-8 byte-order mark kept", {.body = "\xEF\xBB\xBF" + Narrow(plain)}, L"\uFEFF" + plain},
        {"Latin-1 charset",
         {.body = "[techniciens]\r\nChlo\xE9 Z\xFCrcher=4142\r\n",
          .contentType = "text/plain; charset=ISO-8859-1"},
         plain},
        {"UTF-8 in capitals, quoted",
         {.body = Narrow(plain), .contentType = "text/plain; charset=\"UTF-8\""},
         plain},
        {"no charset parameter", {.body = Narrow(plain), .contentType = "text/plain"}, plain},
        {"no Content-Type at all", {.body = Narrow(plain), .contentType = std::nullopt}, plain},
        {"gzip body", {.body = Narrow(plain), .gzip = true}, plain},
        {"five redirects", {.body = Narrow(plain), .redirects = 5}, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Serve(c.answer);
        Session app;
        ASSERT_TRUE(app.Ready());
        app.UpdateConfirmed(c.pane);
        EXPECT_TRUE(
            WaitUntil([&] { return TextOf(app.memo) == std::wstring(kClosingLine) + L"\r\n"; }));
        EXPECT_EQ(ReadFileBytes(app.directory), Narrow(c.pane));
        app.ExpectNoBox();
    }
}

// Accented names survive the whole chain: the body decoded by its charset into the pane, the
// pane saved as UTF-8, the file read again for the list and for the lookup of the address.
TEST_F(DirectoryUpdate, AccentedNamesAreListedAsWrittenAndFindTheirAddress) {
    const std::string helene = Scramble("10.20.30.40");
    const std::string francois = Scramble("tech-f.example.com::5500");
    const std::wstring pane = L"[techniciens]\r\nH\u00e9l\u00e8ne=" + Widen(helene) +
                              L"\r\nFran\u00e7ois=" + Widen(francois) + L"\r\n";
    const std::string latin1 =
        "[techniciens]\r\nH\xE9l\xE8ne=" + helene + "\r\nFran\xE7ois=" + francois + "\r\n";
    const struct Case {
        const char* label;
        Answer answer;
    } cases[] = {
        {"UTF-8",
         {.body = "[techniciens]\r\nH\xC3\xA9l\xC3\xA8ne=" + helene +
                  "\r\nFran\xC3\xA7ois=" + francois + "\r\n"}},
        {"ISO-8859-1", {.body = latin1, .contentType = "text/plain; charset=ISO-8859-1"}},
        // A company's older file, served without charset: not UTF-8, so the ANSI code page.
        {"Windows-1252 without charset", {.body = latin1, .contentType = "text/plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Serve(c.answer);
        Session app;
        ASSERT_TRUE(app.Ready());
        app.UpdateConfirmed(pane);
        EXPECT_TRUE(WaitUntil([&] { return ListItems(app.list) != app.startNames; }));
        EXPECT_EQ(ListItems(app.list),
                  (std::vector<std::wstring>{L"H\u00e9l\u00e8ne", L"Fran\u00e7ois"}));
        EXPECT_EQ(ListSelection(app.list), 0);

        const fs::path commands = app.folder.ProgramDir() / WindowsBits() / L"commands.log";
        ClickImageButton(FindControl(app.form, IDC_connect_quindo));
        EXPECT_TRUE(WaitUntil(
            [&] { return ReadFileBytes(commands).find("-connect ") != std::string::npos; }, 10s));
        const std::string received = ReadFileBytes(commands);
        const size_t at = received.rfind("-connect ");
        ASSERT_NE(at, std::string::npos) << received;
        EXPECT_EQ(received.substr(at, received.find_first_of("\r\n", at) - at),
                  "-connect 10.20.30.40");
        app.ExpectNoBox();
    }
}

// The technician hangs up while the update's question is open: the session's end waits for the
// answer, so the saved file is the download alone, and the pane tells the end afterwards.
TEST_F(DirectoryUpdate, SessionLinesWaitUntilTheDownloadIsSaved) {
    const std::string download = "[techniciens]\r\nNouveau Premier=4a4b\r\n";
    Serve({.body = download});
    Listener viewer;
    ProgramFolder folder;
    const fs::path directory = fs::path(folder.Exe()).replace_extension(L".ini");
    WriteFileBytes(directory, "[techniciens]\r\nAlbert=" +
                                  Scramble("127.0.0.1::" + std::to_string(viewer.Port())) + "\r\n");
    Program program(folder.Exe());
    const HWND form = program.WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    const HWND memo = FindControl(form, IDC_Memo2);
    const auto state = [&] { return TextOf(FindControl(form, IDC_etat_lbl)); };
    ClickImageButton(FindControl(form, IDC_connect_quindo));
    ASSERT_TRUE(viewer.Accept());
    ASSERT_TRUE(WaitUntil([&] { return state() == L"Connect\u00e9 \u00e0 Albert"; }, 10s));

    ClickImageButton(FindControl(form, IDC_ImgBtn1));
    auto box = WaitForMessageBox(program.Pid(), kBoxTimeout);
    ASSERT_TRUE(box);
    ExpectConfirmation(*box);
    viewer.HangUp();
    // The band follows the session all along; the pane stays the download.
    ASSERT_TRUE(WaitUntil([&] { return state() == L"Session termin\u00e9e"; }, 10s))
        << Narrow(state());
    Sleep(1500ms);
    EXPECT_EQ(TextOf(memo), Widen(download));
    ASSERT_TRUE(PressMessageBoxButton(*box, L"&Oui"));

    EXPECT_TRUE(WaitUntil([&] { return LinesOf(TextOf(memo)).size() == 2; }))
        << Narrow(TextOf(memo));
    EXPECT_EQ(ReadFileBytes(directory), download);
    const std::vector<std::wstring> lines = LinesOf(TextOf(memo));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kClosingLine);
    EXPECT_EQ(lines[1].rfind(L"Session termin\u00e9e (", 0), 0u) << Narrow(lines[1]);
}

// ---- Failed downloads -------------------------------------------------------------------------

// No answer that is not a good directory may reach the confirmation, let alone the file.
TEST_F(DirectoryUpdate, FailedDownloadShowsTheErrorAndChangesNothing) {
    const std::string directory = "[techniciens]\r\nPirate=4142\r\n";
    const struct Case {
        const char* label;
        Answer answer;
        std::wstring message;  // the start of the box's text; empty: any text
    } cases[] = {
        {"404 answer",
         {.body = "<html>introuvable</html>",
          .contentType = "text/html",
          .status = 404,
          .reason = "Not Found"},
         L"Le serveur a r\u00e9pondu 404 Not Found"},
        {"500 answer carrying a directory",
         {.body = directory, .status = 500, .reason = "Internal Server Error"},
         L"Le serveur a r\u00e9pondu 500 Internal Server Error"},
        {"six redirects",
         {.body = directory, .redirects = 6},
         L"Nombre maximal de redirections (5) d\u00e9pass\u00e9"},
        {"untrusted certificate", {.body = directory, .untrustedCertificate = true}, L""},
        {"unknown charset",
         {.body = directory, .contentType = "text/plain; charset=x-kalvane-inconnu"},
         L"Nom d'encodage non valide :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Serve(c.answer);
        Session app;
        ASSERT_TRUE(app.Ready());
        ASSERT_FALSE(TextOf(app.memo).empty()) << "the startup wrote no line";
        ClickImageButton(app.update);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, L"kalvane");
        EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"OK"}));
        EXPECT_FALSE(box->text.empty());
        EXPECT_EQ(box->text.rfind(c.message, 0), 0u) << Narrow(box->text);
        app.Press(*box, L"OK");

        app.ExpectNoBox();  // no confirmation after it
        EXPECT_EQ(TextOf(app.memo), L"");
        app.ExpectOldDirectoryUntouched();
    }
    Serve({.body = directory});
}

// ---- A download in progress
// ---------------------------------------------------------------------- A slow line: the server
// sends the directory a little at a time. The test build gives up on a download after 10 s, so the
// complete ones take a few seconds only.

namespace {

const std::wstring kProgressWords = L"T\u00e9l\u00e9chargement de la liste\u2026";
const wchar_t* const kCancelledPane = L"T\u00e9l\u00e9chargement annul\u00e9.\r\n";
const wchar_t* const kUpdateHint = L"R\u00e9cup\u00e9rer liste \u00e0 jour";
const wchar_t* const kCancelHint = L"Annuler le t\u00e9l\u00e9chargement";

// A directory of exactly `size` bytes: two technicians, then comment lines.
std::string DirectoryOfSize(size_t size) {
    std::string text = "[techniciens]\r\nLent Un=4a4b\r\nLent Deux=4c4d\r\n[notes]\r\n";
    while (text.size() < size) text += "; une ligne pour donner du volume au fichier\r\n";
    text.resize(size - 2);
    return text + "\r\n";
}

// The window answers a message within a second, as Windows asks before it calls a window hung.
bool AnswersWithinASecond(HWND form) {
    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
    return answered && std::chrono::steady_clock::now() - start < 1s;
}

// The window's state while the download runs: the button's hint and the two pane buttons.
void ExpectDownloadControls(const Session& app, bool running) {
    const HWND clear = FindControl(app.form, IDC_Button1);
    EXPECT_EQ(TextOf(app.update), running ? kCancelHint : kUpdateHint);
    EXPECT_EQ(IsWindowEnabled(app.save) != FALSE, !running);
    EXPECT_EQ(IsWindowEnabled(clear) != FALSE, !running);
}

// Clicks "Récupérer liste à jour" for real and waits until the pane shows some bytes arrived.
bool StartSlowDownload(const Session& app) {
    const POINT button = CentreOnScreen(app.update);
    if (!MouseClick(button.x, button.y)) return false;
    return WaitUntil([&] {
        const std::wstring pane = TextOf(app.memo);
        return pane.rfind(kProgressWords, 0) == 0 && pane.size() > kProgressWords.size();
    });
}

}  // namespace

// All through the download the window answers within a second, and the pane's one line shows
// the bytes received, with the announced size when the server gives one; a download that
// completes then asks and saves as always.
TEST_F(DirectoryUpdate, SlowDownloadShowsItsProgressWhileTheWindowAnswers) {
    const std::string body = DirectoryOfSize(24 * 1024);
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "size announced" : "no size announced");
        // 1 KB every 100 ms: some 2.5 s.
        Serve({.body = body, .trickleMs = 100, .trickleBytes = 1024, .contentLength = announced});
        Session app;
        ASSERT_TRUE(app.Ready());
        ClickImageButton(app.update);

        std::set<std::wstring> lines;
        int lateAnswers = 0, polls = 0;
        bool sawControls = false;
        std::vector<MessageBoxView> boxes;
        const auto giveUp = std::chrono::steady_clock::now() + Stretched(30s);
        while ((boxes = MessageBoxes(app.Pid())).empty() &&
               std::chrono::steady_clock::now() < giveUp) {
            ++polls;
            if (!AnswersWithinASecond(app.form)) ++lateAnswers;
            const std::wstring pane = TextOf(app.memo);
            if (pane.rfind(kProgressWords, 0) == 0) {
                lines.insert(pane);
                if (!sawControls) {
                    ExpectDownloadControls(app, true);
                    sawControls = true;
                }
            }
            Sleep(100ms);
        }
        ASSERT_FALSE(boxes.empty()) << "no confirmation came";
        EXPECT_EQ(lateAnswers, 0) << "of " << polls;
        EXPECT_GE(lines.size(), 3u);  // the line changed at least twice
        for (const std::wstring& line : lines) {
            SCOPED_TRACE(Narrow(line));
            EXPECT_EQ(line.find(L"\r\n"), std::wstring::npos) << "more than one line";
            if (line == kProgressWords) continue;
            if (announced)
                EXPECT_EQ(line.substr(line.size() - 10), L" sur 24 Ko");
            else
                EXPECT_EQ(line.find(L" sur "), std::wstring::npos);
        }

        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        EXPECT_EQ(TextOf(app.memo), Widen(body));
        ExpectDownloadControls(app, false);
        app.Press(*box, L"&Oui");
        EXPECT_TRUE(
            WaitUntil([&] { return TextOf(app.memo) == std::wstring(kClosingLine) + L"\r\n"; }));
        EXPECT_EQ(ReadFileBytes(app.directory), body);
        EXPECT_EQ(ListItems(app.list), (std::vector<std::wstring>{L"Lent Un", L"Lent Deux"}));
        app.ExpectNoBox();
    }
}

// Escape, or the button clicked again, stops the download within a second and changes nothing;
// the button then downloads again.
TEST_F(DirectoryUpdate, EscapeOrTheButtonStopsTheDownloadAtOnce) {
    const std::string slow = DirectoryOfSize(24 * 1024);  // 200 bytes every 100 ms: some 12 s
    const struct Case {
        const char* label;
        std::function<bool(const Session&)> stop;
    } cases[] = {
        {"Escape", [](const Session&) { return PressKeys(L"Escape"); }},
        // As window messages: under Wine 8 the real pointer's clicks on this button do not reach
        // it while its first click's handler still runs (other controls get theirs).
        {"the button again",
         [](const Session& app) {
             ClickImageButton(app.update);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Serve({.body = slow, .trickleMs = 100, .trickleBytes = 200});
        Session app;
        ASSERT_TRUE(app.Ready());
        ASSERT_TRUE(StartSlowDownload(app)) << Narrow(TextOf(app.memo));
        ExpectDownloadControls(app, true);

        ASSERT_TRUE(c.stop(app));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(WaitUntil([&] { return TextOf(app.memo) == kCancelledPane; }, 5s))
            << Narrow(TextOf(app.memo));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        ExpectDownloadControls(app, false);
        app.ExpectNoBox();
        app.ExpectOldDirectoryUntouched();

        // Nothing of the stopped download is in the way of the next one.
        Serve({.body = "[techniciens]\r\nEnsuite=4142\r\n"});
        ClickImageButton(app.update);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        app.Press(*box, L"&Non");
        app.ExpectOldDirectoryUntouched();
    }
}

// Closing the window during a download stops the download, then closes as always: the server is
// asked to stop and the program ends within the shutdown's bound, the directory untouched.
TEST_F(DirectoryUpdate, ClosingDuringADownloadClosesTheProgram) {
    Serve({.body = DirectoryOfSize(24 * 1024), .trickleMs = 100, .trickleBytes = 200});
    Session app;
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(StartSlowDownload(app)) << Narrow(TextOf(app.memo));

    const auto asked = std::chrono::steady_clock::now();
    PostMessageW(app.form, WM_CLOSE, 0, 0);
    // The shutdown waits 5 s at most for the server's processes; the rest is the program's end.
    EXPECT_TRUE(app.program->WaitForExit(Stretched(8s)));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, Stretched(8s));
    EXPECT_TRUE(MessageBoxes(app.Pid()).empty());
    const fs::path commands = app.folder.ProgramDir() / WindowsBits() / L"commands.log";
    EXPECT_NE(ReadFileBytes(commands).find("-kill"), std::string::npos) << ReadFileBytes(commands);
    EXPECT_EQ(ReadFileBytes(app.directory), app.oldDirectory);
    EXPECT_TRUE(SameTime(WriteTime(app.directory), app.oldTime));
}

// ---- "S" and failed writes ----------------------------------------------------------------------

// "Récupérer liste à jour" by keyboard: Space and Enter on the focused button download and ask
// the question of a click, and the answers do what they do after a click.
TEST_F(DirectoryUpdate, SpaceAndEnterOnTheFocusedButtonAskAsAClickDoes) {
    Serve({.body = "[techniciens]\r\nPar Clavier=4142\r\n"});
    Session app;
    ASSERT_TRUE(app.Ready());
    // Without a window manager the keys go to the window under the pointer: an empty spot of
    // the band.
    POINT spot{320, 8};
    ClientToScreen(app.form, &spot);
    ASSERT_TRUE(MouseMove(spot.x, spot.y));
    for (const wchar_t* key : {L"space", L"Return"}) {
        SCOPED_TRACE(Narrow(key));
        ASSERT_TRUE(TabUntilFocused(app.update));
        ASSERT_TRUE(PressKeys(key));
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        EXPECT_EQ(TextOf(app.memo), L"[techniciens]\r\nPar Clavier=4142\r\n");
        app.Press(*box, L"&Non");
        EXPECT_TRUE(
            WaitUntil([&] { return TextOf(app.memo) == std::wstring(kClosingLine) + L"\r\n"; }));
        app.ExpectOldDirectoryUntouched();
        app.ExpectNoBox();
    }
}

// Escape pressed in the log pane (a real key) leaves the pane in place: the next update, with
// real clicks and "&Oui", saves the download that the pane shows, never an empty file.
TEST_F(DirectoryUpdate, EscapeInThePaneThenUpdateSavesTheDownloadThePaneShows) {
    const std::string body = "[techniciens]\r\nApres Escape=4142\r\n";
    Serve({.body = body});
    Session app;
    ASSERT_TRUE(app.Ready());
    const POINT inPane = CentreOnScreen(app.memo);
    ASSERT_TRUE(MouseClick(inPane.x, inPane.y));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(app.form) == app.memo; }, 10s));
    ASSERT_TRUE(PressKeys(L"Escape"));
    Sleep(300ms);
    ASSERT_TRUE(IsWindow(app.memo) && IsWindowVisible(app.memo));

    const POINT update = CentreOnScreen(app.update);
    ASSERT_TRUE(MouseClick(update.x, update.y));
    auto box = app.NextBox();
    ASSERT_TRUE(box);
    ExpectConfirmation(*box);
    const std::wstring shown = TextOf(app.memo);
    EXPECT_EQ(Narrow(shown), body);
    app.Press(*box, L"&Oui");

    EXPECT_TRUE(
        WaitUntil([&] { return TextOf(app.memo) == std::wstring(kClosingLine) + L"\r\n"; }));
    EXPECT_EQ(ReadFileBytes(app.directory), Narrow(shown));
    EXPECT_EQ(ListItems(app.list), std::vector<std::wstring>{L"Apres Escape"});
    app.ExpectNoBox();
}

// The write fails after a good download and a "&Oui": the old file keeps every byte, no
// temporary file stays behind, the pane keeps the download and no closing line follows.
TEST_F(DirectoryUpdate, FailedWriteKeepsTheOldFileByteForByte) {
    const std::string body = "[techniciens]\r\nNouveau=4142\r\n";
    Serve({.body = body});
    const struct Case {
        const char* label;
        ProgramFolder::Options options;
        bool readOnly;
    } cases[] = {
        {"read-only directory file", {}, true},
        // A file name long enough to make the directory file's path 260 characters or more.
        {"path of 260 characters or more", {.exeName = std::wstring(236, L'k') + L".exe"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session app(c.options, !c.readOnly);
        ASSERT_TRUE(app.Ready());
        if (c.readOnly)
            ASSERT_TRUE(SetFileAttributesW(app.directory.c_str(), FILE_ATTRIBUTE_READONLY));
        else
            ASSERT_GE(app.directory.wstring().size(), 260u);
        const auto filesBefore = FilesIn(app.folder.ProgramDir());

        ClickImageButton(app.update);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        app.Press(*box, L"&Oui");
        box = app.NextBox();
        ASSERT_TRUE(box);
        if (c.readOnly) {
            const std::wstring start =
                L"Impossible de cr\u00e9er le fichier \"" + app.directory.wstring() + L"\". ";
            EXPECT_EQ(_wcsnicmp(box->text.c_str(), start.c_str(), start.size()), 0)
                << Narrow(box->text);
            EXPECT_GT(box->text.size(), start.size() + 1) << "no reason given";
        } else {
            EXPECT_EQ(box->text, L"Le chemin sp\u00e9cifi\u00e9 est trop long.");
        }
        app.Press(*box, L"OK");

        app.ExpectNoBox();
        EXPECT_EQ(TextOf(app.memo), std::wstring(body.begin(), body.end()));
        app.ExpectOldDirectoryUntouched();
        EXPECT_EQ(FilesIn(app.folder.ProgramDir()), filesBefore);
        if (c.readOnly) SetFileAttributesW(app.directory.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// ---- Signed directories -------------------------------------------------------------------------
// kalvane_signed.exe is the program built with the two test keys of tests/keys. The directory
// tool of the Linux build (KALVANE_KALVDIR, a Unix path) signs the answers at test time.

namespace {

const std::string kNewDirectory = "[techniciens]\r\nSigne Un=4a4b\r\nSigne Deux=4c4d\r\n";
const std::vector<std::wstring> kNewNames = {L"Signe Un", L"Signe Deux"};

class SignedDirectoryUpdate : public DirectoryUpdate {
  protected:
    void SetUp() override {
        DirectoryUpdate::SetUp();
        if (IsSkipped()) return;
#ifndef KALVANE_SIGNED_EXE_PATH
        GTEST_SKIP() << "this build has no kalvane_signed.exe";
#endif
        const char* kalvdir = std::getenv("KALVANE_KALVDIR");
        if (!kalvdir || !*kalvdir)
            GTEST_SKIP() << "KALVANE_KALVDIR is not set: run tests/https/run_e2e_update.sh";
        kalvdir_ = Widen(kalvdir);
        const fs::path keys = SourceDir() / L"tests" / L"keys";
        key1_ = UnixPathOf(keys / L"directory-test-1.pem");
        key2_ = UnixPathOf(keys / L"directory-test-2.pem");
        otherKey_ = UnixPathOf(work_.Root() / L"other.pem");
        ASSERT_EQ(RunUnix(L"'" + kalvdir_ + L"' keygen '" + otherKey_ + L"' >/dev/null 2>&1"), 0);
    }

    // `text` as `kalvdir sign` makes it with the key file `key` at `time`.
    std::string Signed(const std::string& text, const std::wstring& key, const char* time) {
        const fs::path file = work_.Root() / L"to-sign.ini";
        WriteFileBytes(file, text);
        EXPECT_EQ(RunUnix(L"'" + kalvdir_ + L"' sign '" + UnixPathOf(file) + L"' --key '" + key +
                          L"' --time " + Widen(time) + L" >/dev/null 2>&1"),
                  0)
            << "kalvdir sign failed";
        return ReadFileBytes(file);
    }

    static ProgramFolder::Options SignedProgram() {
#ifdef KALVANE_SIGNED_EXE_PATH
        return {.program = fs::path(WindowsPathOf(KALVANE_SIGNED_EXE_PATH))};
#else
        return {};
#endif
    }

    ProgramFolder work_{{.serverFolders = false}};
    std::wstring kalvdir_, key1_, key2_, otherKey_;
};

}  // namespace

// Either of the two keys will do (a key's rollover); the signature line stays in the file.
TEST_F(SignedDirectoryUpdate, DirectorySignedByEitherKeyIsOfferedAndSavedWithItsLine) {
    for (const std::wstring* key : {&key1_, &key2_}) {
        SCOPED_TRACE(Narrow(*key));
        const std::string body = Signed(kNewDirectory, *key, "2026-12-17T08:40:00Z");
        ASSERT_EQ(body.rfind(";kalvane-signature 2026-12-17T08:40:00Z ", 0), 0u) << body;
        Serve({.body = body, .gzip = key == &key2_});
        // The list in place is signed too, earlier.
        Session app(SignedProgram(), false, Signed(kOldDirectory, key1_, "2026-12-01T00:00:00Z"));
        ASSERT_TRUE(app.Ready());

        ClickImageButton(app.update);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        EXPECT_EQ(TextOf(app.memo), Widen(body));
        app.Press(*box, L"&Oui");

        EXPECT_TRUE(
            WaitUntil([&] { return TextOf(app.memo) == std::wstring(kClosingLine) + L"\r\n"; }));
        EXPECT_EQ(ReadFileBytes(app.directory), body);
        EXPECT_EQ(ListItems(app.list), kNewNames);
        app.ExpectNoBox();
    }
}

TEST_F(SignedDirectoryUpdate, RefusedDirectoryShowsWhyAndChangesNothing) {
    const std::string good = Signed(kNewDirectory, key1_, "2026-12-17T08:40:00Z");
    std::string changed = good;
    changed[changed.find("4a4b")] = '5';
    // The list in place is signed too: a signed build lists nobody from an unsigned one.
    const std::string inPlace = Signed(kOldDirectory, key2_, "2026-12-10T00:00:00Z");
    const struct Case {
        const char* label;
        std::string body;
        std::wstring message;  // as the default error box shows it, with its full stop
    } cases[] = {
        {"unsigned", kNewDirectory,
         L"La liste t\u00e9l\u00e9charg\u00e9e n'est pas sign\u00e9e : mise \u00e0 jour "
         L"refus\u00e9e."},
        {"a byte changed after signing", changed,
         L"La signature de la liste t\u00e9l\u00e9charg\u00e9e n'est pas valide : mise \u00e0 "
         L"jour refus\u00e9e."},
        {"signed by another key", Signed(kNewDirectory, otherKey_, "2026-12-17T08:40:00Z"),
         L"La signature de la liste t\u00e9l\u00e9charg\u00e9e n'est pas valide : mise \u00e0 "
         L"jour refus\u00e9e."},
        {"older than the list in place", Signed(kNewDirectory, key1_, "2026-12-09T23:59:59Z"),
         L"La liste t\u00e9l\u00e9charg\u00e9e est plus ancienne que la liste en place : mise "
         L"\u00e0 jour refus\u00e9e."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Serve({.body = c.body});
        Session app(SignedProgram(), false, inPlace);
        ASSERT_TRUE(app.Ready());
        ClickImageButton(app.update);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, L"kalvane");
        EXPECT_EQ(box->text, c.message);
        EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"OK"}));
        app.Press(*box, L"OK");

        app.ExpectNoBox();  // nothing offered
        EXPECT_EQ(TextOf(app.memo), L"");
        app.ExpectOldDirectoryUntouched();
    }
}

// Under signing, "S" saves only a text that loads again: one that carries its own valid
// signature line, as a signed directory shown in the pane does. Any other text is refused with
// its reason, before anything is written, and stays in the pane to be put right.
TEST_F(SignedDirectoryUpdate, SaveKeepsOnlyASignedTextAndItLoadsAtTheNextStart) {
    const std::string inPlace = Signed(kOldDirectory, key1_, "2026-12-01T00:00:00Z");
    const std::string good = Signed(kNewDirectory, key2_, "2026-12-17T08:40:00Z");
    std::string changed = good;
    changed[changed.find("4a4b")] = '5';
    const std::wstring kept = L" : le fichier INI n'a pas \u00e9t\u00e9 modifi\u00e9.";
    const struct Case {
        const char* label;
        std::string pane;
        std::wstring message;
    } refused[] = {
        {"unsigned", kNewDirectory, L"Le texte n'est pas une liste sign\u00e9e" + kept},
        {"a byte changed after signing", changed, L"La signature du texte n'est pas valide" + kept},
        {"older than the list in place", Signed(kNewDirectory, key2_, "2026-11-30T00:00:00Z"),
         L"Le texte est une liste plus ancienne que la liste en place" + kept},
    };
    Session app(SignedProgram(), false, inPlace);
    ASSERT_TRUE(app.Ready());
    const auto save = [&](const std::string& pane) {
        const std::wstring text = Widen(pane);
        SendMessageW(app.memo, WM_SETTEXT, 0, LPARAM(text.c_str()));
        ClickButton(app.save);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        ExpectConfirmation(*box);
        app.Press(*box, L"&Oui");
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        save(c.pane);
        auto box = app.NextBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, c.message);
        app.Press(*box, L"OK");
        EXPECT_EQ(TextOf(app.memo), Widen(c.pane));
        app.ExpectOldDirectoryUntouched();
    }

    save(good);
    app.ExpectNoBox();
    EXPECT_EQ(ReadFileBytes(app.directory), good);
    EXPECT_EQ(ListItems(app.list), kNewNames);

    // The next start lists the saved names, with no word of refusal.
    ASSERT_TRUE(app.program->CloseAndWait(kCloseTimeout));
    app.program.emplace(app.folder.Exe());
    HWND form = app.program->WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ListItems(FindControl(form, IDC_ListBox1)), kNewNames);
    EXPECT_EQ(TextOf(FindControl(form, IDC_Memo2)).find(L"liste des techniciens"),
              std::wstring::npos);
}
