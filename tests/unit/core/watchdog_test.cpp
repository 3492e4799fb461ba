// Process entries: how they are built from snapshot names, matched, and read back to an id.
#include <gtest/gtest.h>

#include <string>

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

TEST(ProcessEntry, IdIsTheNumberInTheLastParentheses) {
    const std::pair<std::wstring, uint32_t> cases[] = {
        {L"WinVNC.exe-WinVNC.exe(1234)", 1234},
        {L"winvnc (2).exe-winvnc (2).exe(4321)", 4321},
        {L"a(1)b(22)tail", 22},
        {L"x(4294967295)", 4294967295u},
        {L"x(007)", 7},
    };
    for (const auto& [entry, pid] : cases) EXPECT_EQ(ProcessIdOfEntry(entry), pid) << entry;
}

TEST(ProcessEntry, UnreadableIdThrowsTheConversionErrorWithTheTextRead) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"x()", L""},
        {L"x(12a)", L"12a"},
        {L"x(-1)", L"-1"},
        {L"x( 12)", L" 12"},
        {L"x(4294967296)", L"4294967296"},
        {L"x(12", L"12"},
        {L"(2) then (", L""},
    };
    for (const auto& [entry, text] : cases) {
        EXPECT_EQ(FailureOf([&] { ProcessIdOfEntry(entry); }),
                  L"'" + text + L"' n'est pas une valeur enti\u00e8re correcte")
            << entry;
    }
}

TEST(ProcessEntry, NoMatchLineHasNoParenthesisAndGivesTheStopMessages) {
    const std::wstring line = NoVncProcessLine;
    EXPECT_EQ(line, L"Pas de processus VNC d\u00e9tect\u00e9");
    EXPECT_FALSE(HasOpeningParenthesis(line));
    EXPECT_TRUE(HasOpeningParenthesis(L"WinVNC.exe-WinVNC.exe(1)"));
    EXPECT_EQ(CannotStopMessage(line),
              L"Ne peux pas arr\u00eater le processus \"Pas de processus VNC d\u00e9tect\u00e9\" "
              L"ne contient pas de \"(\"");
    EXPECT_EQ(StopQuestion(L"WinVNC.exe-WinVNC.exe(8)"),
              L"Arr\u00eater le processusWinVNC.exe-WinVNC.exe(8)");
}

}  // namespace
