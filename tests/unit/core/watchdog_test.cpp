// Process entries: how they are built from snapshot names, matched, and read back to an id; and
// which of the processes found are the user's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "tests/unit/FailureOf.h"
#include "watchdog/ProcessEntry.h"

using namespace watchdog;

namespace {

struct EntryCase {
    std::wstring exeFile;
    uint32_t pid;
    std::wstring entry;
};

TEST(ProcessEntry, IsNameDashBareNameAndIdInParentheses) {
    const EntryCase cases[] = {
        {L"WinVNC.exe", 1234, L"WinVNC.exe-WinVNC.exe(1234)"},
        {L"C:\\Program Files\\uvnc\\winvnc.exe", 7,
         L"C:\\Program Files\\uvnc\\winvnc.exe-winvnc.exe(7)"},
        {L"d:vnc.exe", 0, L"d:vnc.exe-vnc.exe(0)"},
        {L"a\\b:c.exe", 4294967295u, L"a\\b:c.exe-c.exe(4294967295)"},
        {L"trailing\\", 5, L"trailing\\-(5)"},
        {L"", 9, L"-(9)"},
    };
    for (const EntryCase& c : cases) {
        EXPECT_EQ(MakeProcessEntry(c.exeFile.c_str(), c.pid), c.entry);
    }
}

TEST(ProcessEntry, ReadsTheNameFieldUpToNulAndNeverPast260Characters) {
    const wchar_t withNul[] = L"vnc.exe\0hidden.exe";
    EXPECT_EQ(MakeProcessEntry(withNul, 1), L"vnc.exe-vnc.exe(1)");

    // A full field without NUL: what follows it in memory must not leak into the entry.
    wchar_t full[300];
    std::fill(std::begin(full), std::end(full), L'x');
    full[299] = L'\0';
    const std::wstring name(260, L'x');
    EXPECT_EQ(MakeProcessEntry(full, 2), name + L"-" + name + L"(2)");
}

TEST(ProcessEntry, MatchesVncInAnyAsciiCaseOnly) {
    const std::pair<std::wstring, bool> cases[] = {
        {L"WinVNC.exe-WinVNC.exe(1)", true},
        {L"vncviewer.exe-vncviewer.exe(2)", true},
        {L"xVnC.EXE-xVnC.EXE(3)", true},
        {L"notepad.exe-notepad.exe(4)", false},
        {L"v-n-c.exe-v-n-c.exe(5)", false},
        // Non-ASCII look-alikes are not folded: fullwidth letters and accented N.
        {L"\uFF36\uFF2E\uFF23.exe-\uFF36\uFF2E\uFF23.exe(6)", false},
        {L"V\u0143C.exe-V\u0143C.exe(7)", false},
    };
    for (const auto& [entry, match] : cases) EXPECT_EQ(IsVncEntry(entry), match) << entry;
}

TEST(ProcessEntry, NoMatchLineHasNoParenthesisAndGivesTheStopMessages) {
    const std::wstring line = NoVncProcessLine;
    EXPECT_EQ(line, L"Pas de processus VNC d\u00e9tect\u00e9");
    EXPECT_EQ(CannotStopMessage(line),
              L"Ne peux pas arr\u00eater le processus \"Pas de processus VNC d\u00e9tect\u00e9\" "
              L"ne contient pas de \"(\"");
    EXPECT_EQ(StopQuestion(L"WinVNC.exe-WinVNC.exe(8)"),
              L"Arr\u00eater le processusWinVNC.exe-WinVNC.exe(8)");
}

// ---- The user's own processes ------------------------------------------------------------------

constexpr uint32_t OwnSession = 1;

std::vector<std::wstring> Entries(const std::vector<VncProcess>& processes) {
    std::vector<std::wstring> entries;
    for (const VncProcess& process : processes) entries.push_back(process.entry);
    return entries;
}

struct SessionCase {
    const wchar_t* what;
    std::optional<uint32_t> session;
    bool own;
};

// Another user's session, the services' session 0 and a session Windows would not tell are all
// somebody else's: listed and marked, never counted, never given an id to terminate.
const SessionCase kSessionCases[] = {
    {L"this user's session", OwnSession, true},
    {L"a service (session 0)", 0u, false},
    {L"another user's session", 2u, false},
    {L"a session Windows would not tell", std::nullopt, false},
};

TEST(ProcessList, OnlyTheUsersOwnSessionCountsAndCanBeStopped) {
    for (const SessionCase& c : kSessionCases) {
        const std::wstring entry = L"WinVNC.exe-WinVNC.exe(40)";
        const ProcessList list({{entry, 40, c.session}}, OwnSession);
        EXPECT_EQ(IsOwnProcess({entry, 40, c.session}, OwnSession), c.own) << c.what;
        EXPECT_EQ(list.AnyOwn(), c.own) << c.what;
        EXPECT_EQ(list.Lines(),
                  std::vector<std::wstring>{c.own ? entry : entry + L" (autre session)"})
            << c.what;
        EXPECT_EQ(Entries(list.OwnProcesses()),
                  c.own ? std::vector<std::wstring>{entry} : std::vector<std::wstring>{})
            << c.what;
        EXPECT_EQ(list.OwnIds(), c.own ? std::vector<uint32_t>{40} : std::vector<uint32_t>{})
            << c.what;
        EXPECT_EQ(list.ListsOwn({entry, 40, c.session}), c.own) << c.what;
        // A click on the line: the own process goes to the usual confirmation, the other is
        // refused with a message that names it.
        EXPECT_EQ(list.RefusalAt(0).has_value(), !c.own) << c.what;
    }
}

TEST(ProcessList, MixedScanKeepsSnapshotOrderAndEachLinesOwnProcess) {
    const ProcessList list({{L"winvnc.exe-winvnc.exe(7)", 7, 0u},
                            {L"WinVNC.exe-WinVNC.exe(12)", 12, OwnSession},
                            {L"vncviewer.exe-vncviewer.exe(30)", 30, 2u},
                            {L"WinVNC.exe-WinVNC.exe(31)", 31, OwnSession}},
                           OwnSession);
    EXPECT_EQ(list.Lines(), (std::vector<std::wstring>{
                                L"winvnc.exe-winvnc.exe(7) (autre session)",
                                L"WinVNC.exe-WinVNC.exe(12)",
                                L"vncviewer.exe-vncviewer.exe(30) (autre session)",
                                L"WinVNC.exe-WinVNC.exe(31)",
                            }));
    EXPECT_TRUE(list.AnyOwn());
    EXPECT_EQ(
        Entries(list.OwnProcesses()),
        (std::vector<std::wstring>{L"WinVNC.exe-WinVNC.exe(12)", L"WinVNC.exe-WinVNC.exe(31)"}));
    EXPECT_EQ(list.OwnIds(), (std::vector<uint32_t>{12, 31}));
    EXPECT_EQ(list.RefusalAt(0),
              L"Le processus \"winvnc.exe-winvnc.exe(7)\" appartient \u00e0 une autre session "
              L"Windows : Kalvane ne l'arr\u00eate pas.");
    EXPECT_EQ(list.RefusalAt(1), std::nullopt);
    EXPECT_TRUE(list.RefusalAt(2).has_value());
    // Past the lines, or no selection: not this rule's to answer.
    EXPECT_EQ(list.RefusalAt(4), std::nullopt);
    EXPECT_EQ(list.RefusalAt(-1), std::nullopt);
    // A line's process comes from the scan by the line's place, never from its text; only what
    // the scan found among the user's own is given to terminate: not another session's process,
    // not one never listed, not a listed name under another id.
    EXPECT_EQ(list.LineAt(2), L"vncviewer.exe-vncviewer.exe(30) (autre session)");
    EXPECT_EQ(list.ProcessAt(3)->pid, 31u);
    EXPECT_EQ(list.ProcessAt(4), std::nullopt);
    EXPECT_EQ(FailureOf([&] { list.LineAt(-1); }), L"Index de liste hors limites (-1)");
    EXPECT_EQ(FailureOf([&] { list.LineAt(4); }), L"Index de liste hors limites (4)");
    EXPECT_FALSE(list.ListsOwn({L"winvnc.exe-winvnc.exe(7)", 7, 0u}));
    EXPECT_FALSE(list.ListsOwn({L"winvnc.exe-winvnc.exe(7)", 7, OwnSession}));
    EXPECT_FALSE(list.ListsOwn({L"WinVNC.exe-WinVNC.exe(13)", 13, OwnSession}));
    EXPECT_FALSE(list.ListsOwn({L"WinVNC.exe-WinVNC.exe(31)", 12, OwnSession}));
    EXPECT_TRUE(list.ListsOwn({L"WinVNC.exe-WinVNC.exe(31)", 31, OwnSession}));
}

TEST(ProcessList, NothingFoundOrOnlyOtherSessionsIsNoReasonToAct) {
    const ProcessList empty({}, OwnSession);
    EXPECT_EQ(empty.Lines(), std::vector<std::wstring>{NoVncProcessLine});
    EXPECT_FALSE(empty.AnyOwn());
    // The no-match line keeps its way: the confirmation, then the "(" message, as it names no
    // process.
    EXPECT_EQ(empty.RefusalAt(0), std::nullopt);
    EXPECT_EQ(empty.LineAt(0), NoVncProcessLine);
    EXPECT_EQ(empty.ProcessAt(0), std::nullopt);

    const ProcessList others({{L"WinVNC.exe-WinVNC.exe(5)", 5, 0u}}, OwnSession);
    EXPECT_FALSE(others.AnyOwn());
    EXPECT_TRUE(others.OwnProcesses().empty());
    // The other session's process is shown, so the no-match line is not.
    EXPECT_EQ(others.Lines(),
              std::vector<std::wstring>{L"WinVNC.exe-WinVNC.exe(5) (autre session)"});
}

}  // namespace
