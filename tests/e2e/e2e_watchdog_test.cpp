// End-to-end: the VNC process watchdog with the real program and real server stand-ins
// (tests/standins/vncstub as WinVNC.exe): leftovers removed at start, the process list of the page
// "Outils", and the shutdown sequence on closing and when Windows asks to end the session.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "WatchdogHarness.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

constexpr Millis kStartTimeout = 60s;  // the machine running the tests may be busy
const std::wstring kNoMatchLine = L"Pas de processus VNC d\u00e9tect\u00e9";
const std::wstring kStopLine = L"Arr\u00eat proccess Viewer";
const std::wstring kPassLine = L"..Check proccess Viewer";
const std::wstring kForcingLine = L"Il resiste !, Killing proccess Viewer";
const std::wstring kKillingPrefix = L"Killing :";

std::string CommandsOf(const fs::path& serverDir) {
    return ReadFileBytes(serverDir / L"commands.log");
}

bool StandInLogged(const fs::path& serverDir, const std::string& commands) {
    return WaitUntil([&] { return CommandsOf(serverDir) == commands; }, 20s);
}

// A started program with its server running; every test ends it again.
struct Started {
    Started() : program(folder.Exe()) {
        form = program.WaitForMainWindow(kStartTimeout);
        if (!form) return;
        // The server was launched, not awaited: it records its "-run" once it runs.
        if (StandInLogged(ServerDir(), "-run\r\n")) {
            std::vector<DWORD> pids = StandInPids();
            if (pids.size() == 1) serverPid = pids.front();
        }
        EXPECT_NE(serverPid, 0u) << "no server stand-in running after the start";
    }
    HWND Control(int id) const {
        HWND hwnd = FindControl(form, id);
        EXPECT_NE(hwnd, nullptr) << "no control with identifier " << id;
        return hwnd;
    }
    fs::path ServerDir() const { return folder.ProgramDir() / bits; }
    fs::path OtherDir() const { return folder.ProgramDir() / OtherBits(bits); }
    std::wstring ServerEntry() const {
        return L"WinVNC.exe-WinVNC.exe(" + std::to_wstring(serverPid) + L")";
    }
    // The stand-ins of both server folders that run now.
    std::vector<DWORD> StandInPids() const {
        std::vector<DWORD> pids = ProcessesUnder(folder.ProgramDir() / L"32");
        for (DWORD pid : ProcessesUnder(folder.ProgramDir() / L"64")) pids.push_back(pid);
        return pids;
    }

    ProgramFolder folder;
    Program program;
    HWND form = nullptr;
    std::wstring bits = WindowsBits();
    DWORD serverPid = 0;
};

std::set<std::wstring> AsSet(const std::vector<std::wstring>& items) {
    return {items.begin(), items.end()};
}

// Opens the confirmation of a click on list item `index` and answers it.
void ClickEntryAndAnswer(HWND list, DWORD pid, int index, const std::wstring& entry,
                         const std::wstring& answer) {
    SelectListItem(list, index);
    std::optional<MessageBoxView> box = WaitForMessageBox(pid);
    ASSERT_TRUE(box.has_value()) << "no confirmation";
    EXPECT_EQ(box->caption, L"Confirmer");
    EXPECT_EQ(box->text, L"Arr\u00eater le processus" + entry);
    EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"&Oui", L"&Non"}));
    ASSERT_TRUE(PressMessageBoxButton(*box, answer));
    WaitUntil([&] { return !IsWindow(box->hwnd); }, 5s);
}

// The log lines from the stop request on; what came before (the address lines) is not ours.
std::vector<std::wstring> SequenceLines(const std::wstring& log) {
    std::vector<std::wstring> lines = LinesOf(log);
    auto first = std::find(lines.begin(), lines.end(), kStopLine);
    return {first, lines.end()};
}

}  // namespace

// ---- Leftovers at start ------------------------------------------------------------------------

TEST(Startup, LeftoverStandInsAreTerminatedSilentlyBeforeTheServerStarts) {
    ProgramFolder folder;
    StandIn leftover32(folder.ProgramDir() / L"32" / L"WinVNC.exe");
    StandIn leftover64(folder.ProgramDir() / L"64" / L"WinVNC.exe");
    ASSERT_TRUE(StandInLogged(folder.ProgramDir() / L"32", "-run\r\n"));
    ASSERT_TRUE(StandInLogged(folder.ProgramDir() / L"64", "-run\r\n"));

    Program program(folder.Exe());
    HWND form = program.WaitForMainWindow(kStartTimeout);  // after two kills of 2 s each
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(leftover32.Running());
    EXPECT_FALSE(leftover64.Running());

    // The server's folder now holds the leftover's "-run" and the program's; no "-kill": the
    // leftover was terminated, not asked.
    const fs::path serverDir = folder.ProgramDir() / WindowsBits();
    ASSERT_TRUE(StandInLogged(serverDir, "-run\r\n-run\r\n")) << CommandsOf(serverDir);
    std::vector<DWORD> running = ProcessesUnder(serverDir);
    ASSERT_EQ(running.size(), 1u);
    const platform::OwnedHandle server(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, running.front()));
    ASSERT_TRUE(server);
    // Both leftovers had ended before the new server process was created.
    for (const StandIn* leftover : {&leftover32, &leftover64}) {
        EXPECT_GT(ExitTimeOf(leftover->Process()), CreationTimeOf(leftover->Process()));
        EXPECT_LT(ExitTimeOf(leftover->Process()), CreationTimeOf(server.Get()));
    }

    // Nothing of the cleanup in the log pane (only the address lines), no leftover message.
    for (const std::wstring& line : LinesOf(TextOf(FindControl(form, IDC_Memo2))))
        EXPECT_TRUE(line.empty() || line.rfind(L"Adresse IP:", 0) == 0) << "log line: " << line;
    EXPECT_TRUE(MessageBoxes(program.Pid()).empty());
    // The page "Outils" makes its list when first shown, and its scan lists the new server
    // alone.
    EXPECT_EQ(FindControl(form, IDC_list_process), nullptr);
    ASSERT_TRUE(ClickTab(FindControl(form, IDC_PageControl1), L"Outils"));
    const std::wstring serverEntry =
        L"WinVNC.exe-WinVNC.exe(" + std::to_wstring(running.front()) + L")";
    EXPECT_TRUE(WaitUntil(
        [&] { return ListItems(FindControl(form, IDC_list_process)) == std::vector{serverEntry}; },
        10s))
        << testing::PrintToString(ListItems(FindControl(form, IDC_list_process)));
}

// ---- The page "Outils" --------------------------------------------------------------------------

TEST(ProcessList, ListsTheStandInsAndTerminatesOnlyConfirmedEntries) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    ASSERT_NE(app.serverPid, 0u);
    HWND pages = app.Control(IDC_PageControl1);
    ASSERT_TRUE(ClickTab(pages, L"Outils")) << "cannot click the tab (xdotool?)";
    HWND list = app.Control(IDC_list_process);
    ASSERT_TRUE(WaitUntil(
        [&] { return ListItems(list).size() == 1 && ListItems(list)[0] != kNoMatchLine; }, 10s));
    EXPECT_EQ(ListItems(list), std::vector<std::wstring>{app.ServerEntry()});

    // A second stand-in appears after the page's scan: only a rescan can list it.
    StandIn other(app.OtherDir() / L"WinVNC.exe");
    ASSERT_TRUE(StandInLogged(app.OtherDir(), "-run\r\n"));

    // "&Non": nothing is terminated, the list is scanned again and loses its selection.
    ClickEntryAndAnswer(list, app.program.Pid(), 0, app.ServerEntry(), L"&Non");
    const std::set<std::wstring> both{app.ServerEntry(), other.Entry()};
    ASSERT_TRUE(WaitUntil([&] { return AsSet(ListItems(list)) == both; }, 10s))
        << "the list was not scanned again";
    EXPECT_EQ(ListSelection(list), -1);
    EXPECT_TRUE(other.Running());
    EXPECT_EQ(app.StandInPids().size(), 2u);

    // "&Oui" on the second stand-in: that one ends, the server stays, the list follows.
    const std::vector<std::wstring> items = ListItems(list);
    const int otherIndex =
        int(std::find(items.begin(), items.end(), other.Entry()) - items.begin());
    ClickEntryAndAnswer(list, app.program.Pid(), otherIndex, other.Entry(), L"&Oui");
    EXPECT_EQ(WaitForSingleObject(other.Process(), 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(WaitUntil(
        [&] { return ListItems(list) == std::vector<std::wstring>{app.ServerEntry()}; }, 10s));
    EXPECT_EQ(app.StandInPids(), std::vector<DWORD>{app.serverPid});

    // The server too; then the list holds the no-match line.
    ClickEntryAndAnswer(list, app.program.Pid(), 0, app.ServerEntry(), L"&Oui");
    ASSERT_TRUE(
        WaitUntil([&] { return ListItems(list) == std::vector<std::wstring>{kNoMatchLine}; }, 10s));
    EXPECT_TRUE(app.StandInPids().empty());

    // The no-match line confirmed: it names no process, so the "(" message, then a rescan.
    ClickEntryAndAnswer(list, app.program.Pid(), 0, kNoMatchLine, L"&Oui");
    std::optional<MessageBoxView> message = WaitForMessageBox(app.program.Pid());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, L"Ne peux pas arr\u00eater le processus \"" + kNoMatchLine +
                                 L"\" ne contient pas de \"(\"");
    EXPECT_EQ(message->buttons.size(), 1u);
    ASSERT_TRUE(PressMessageBoxButton(*message, message->buttons.at(0)));
    ASSERT_TRUE(WaitUntil([&] { return MessageBoxes(app.program.Pid()).empty(); }, 5s));
    EXPECT_EQ(ListItems(list), std::vector<std::wstring>{kNoMatchLine});
    EXPECT_EQ(ListSelection(list), -1);
    EXPECT_FALSE(app.program.HasExited());
}

// ---- Shutdown -----------------------------------------------------------------------------------

struct ShutdownCase {
    const char* mode;  // stub-mode.txt of the server: how it takes "-kill"
    int minPasses, maxPasses;
    bool forced;  // the passes end with stand-ins left, which are then terminated
};

// The counts allow for a busy machine. The server stops only once the "-kill" stand-in, a
// second process, has started, which under Wine can outlast the first 500 ms pause; and a
// pass is that pause plus a scan, which can take a tenth of a second, so fewer passes than
// ten fit in the 5000 ms bound. A pause that did not last its 500 ms would give more passes
// than these, one twice as long fewer.
const ShutdownCase kShutdownCases[] = {
    {"normal", 1, 2, false},
    {"slow", 3, 4, false},
    {"stubborn", 7, 10, true},
};

class Shutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(Shutdown, PollsForcesWhatRemainsAndCloses) {
    const ShutdownCase& c = GetParam();
    Started app;
    ASSERT_NE(app.form, nullptr);
    ASSERT_NE(app.serverPid, 0u);
    WriteFileBytes(app.ServerDir() / L"stub-mode.txt", c.mode);
    std::set<std::wstring> expectedKills;
    std::optional<StandIn> other;  // never asked to stop: the "-kill" goes to the server's folder
    if (c.forced) {
        other.emplace(app.OtherDir() / L"WinVNC.exe");
        ASSERT_TRUE(StandInLogged(app.OtherDir(), "-run\r\n"));
        expectedKills = {app.ServerEntry(), other->Entry()};
    }

    PostMessageW(app.form, WM_CLOSE, 0, 0);
    ShutdownWatch watch = WatchUntilExit(app.program, app.Control(IDC_Memo2), 60s);

    EXPECT_TRUE(watch.exited);
    EXPECT_EQ(app.program.ExitCode(), 0u);
    EXPECT_TRUE(watch.questions.empty()) << "a question was asked";
    std::vector<std::wstring> lines = SequenceLines(watch.log);
    ASSERT_FALSE(lines.empty()) << "no stop line in the log:\n" << watch.log;
    size_t at = 1;
    int passes = 0;
    while (at < lines.size() && lines[at] == kPassLine) ++at, ++passes;
    EXPECT_GE(passes, c.minPasses) << watch.log;
    EXPECT_LE(passes, c.maxPasses) << watch.log;
    std::vector<std::wstring> rest(lines.begin() + at, lines.end());
    if (!c.forced) {
        EXPECT_TRUE(rest.empty()) << "line after the passes: " << rest[0];
    } else {
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest[0], kForcingLine);
        std::vector<std::wstring> killed;
        for (size_t i = 1; i < rest.size(); ++i) {
            EXPECT_EQ(rest[i].rfind(kKillingPrefix, 0), 0u);
            killed.push_back(rest[i].substr(kKillingPrefix.size()));
        }
        EXPECT_EQ(killed.size(), expectedKills.size());
        EXPECT_EQ(AsSet(killed), expectedKills);
        EXPECT_EQ(WaitForSingleObject(other->Process(), 5000), WAIT_OBJECT_0);
    }
    EXPECT_EQ(CommandsOf(app.ServerDir()), "-run\r\n-kill\r\n");
    EXPECT_TRUE(WaitUntil([&] { return app.StandInPids().empty(); }, 5s))
        << "a stand-in is still running";
}

INSTANTIATE_TEST_SUITE_P(ServerStops, Shutdown, ::testing::ValuesIn(kShutdownCases),
                         [](const auto& info) { return std::string(info.param.mode); });

// Windows asking whether the session may end gets the sequence's outcome as the answer; the
// window itself goes when Windows then ends the session.
TEST(SessionEnd, QueryEndSessionRunsTheSequenceAndAnswersWithItsOutcome) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    ASSERT_NE(app.serverPid, 0u);
    HWND memo = app.Control(IDC_Memo2);

    std::atomic<bool> answered{false};
    DWORD_PTR answer = 12345;
    BOOL delivered = FALSE;
    std::thread windows([&] {
        delivered = SendMessageTimeoutW(app.form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                        SMTO_NORMAL, 60000, &answer) != 0;
        answered = true;
    });
    std::wstring log;
    while (!answered) {
        if (std::wstring text = TextOf(memo); !text.empty()) log = text;
        ::Sleep(20);
    }
    windows.join();
    log = TextOf(memo);  // the window is still there: ending the session is Windows' next step

    ASSERT_TRUE(delivered);
    EXPECT_EQ(answer, DWORD_PTR(TRUE));
    // The server stops at once: one pass, or two when its "-kill" starts slowly (see above).
    const std::vector<std::wstring> lines = SequenceLines(log);
    ASSERT_FALSE(lines.empty()) << "no stop line in the log:\n" << log;
    EXPECT_EQ(CountOf(lines, kStopLine), 1);
    EXPECT_EQ(CountOf(lines, kPassLine), int(lines.size()) - 1) << log;
    EXPECT_GE(CountOf(lines, kPassLine), 1);
    EXPECT_LE(CountOf(lines, kPassLine), 2);
    EXPECT_EQ(CommandsOf(app.ServerDir()), "-run\r\n-kill\r\n");
    EXPECT_TRUE(app.StandInPids().empty());

    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(app.form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000,
                        &ignored);
    EXPECT_TRUE(app.program.WaitForExit(20s));
    EXPECT_EQ(app.program.ExitCode(), 0u);
}

TEST(SessionEnd, SecondCloseDuringTheSequenceChangesNothing) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    ASSERT_NE(app.serverPid, 0u);
    WriteFileBytes(app.ServerDir() / L"stub-mode.txt", "slow");

    PostMessageW(app.form, WM_CLOSE, 0, 0);
    ShutdownWatch watch = WatchUntilExit(
        app.program, app.Control(IDC_Memo2), 60s, L"&Oui",
        [](const std::wstring& log) { return log.find(kPassLine) != std::wstring::npos; },
        [&] { PostMessageW(app.form, WM_CLOSE, 0, 0); });

    EXPECT_TRUE(watch.exited);
    EXPECT_EQ(app.program.ExitCode(), 0u);
    EXPECT_TRUE(watch.questions.empty());
    const std::vector<std::wstring> lines = SequenceLines(watch.log);
    EXPECT_EQ(CountOf(lines, kStopLine), 1);
    EXPECT_GE(CountOf(lines, kPassLine), 3);
    EXPECT_LE(CountOf(lines, kPassLine), 4);
    EXPECT_EQ(CountOf(lines, kForcingLine), 0);
    EXPECT_EQ(CommandsOf(app.ServerDir()), "-run\r\n-kill\r\n");
    EXPECT_TRUE(WaitUntil([&] { return app.StandInPids().empty(); }, 5s));
}
