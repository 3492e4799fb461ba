// What the server is told by the connect buttons, and how a launch is reported.
#include <gtest/gtest.h>

#include <map>

#include "vnc/CommandLines.h"
#include "vnc/LaunchResult.h"
#include "vnc/ServerSettings.h"

using namespace vnc;

namespace {

// Whole strings are compared, so the leading tabs, the space that ends the text of code 0 and the
// closing full stops all count: trimming any of them in DescribeLaunchResult fails here.
TEST(LaunchResult, DescriptionsAreTheFixedTexts) {
    const struct {
        uint32_t code;
        std::wstring text;
    } cases[] = {
        {0, L"The operating system is out of memory or resources. "},
        {2, L"\tThe specified file was not found."},
        {3, L"\tThe specified path was not found."},
        {5, L"The operating system denied access to the specified file."},
        {8, L"There was not enough memory to complete the operation."},
        {11, L"\tThe .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, L"\tA sharing violation occurred."},
        {27, L"\tThe filename association is incomplete or invalid."},
        {28, L"The DDE transaction could not be completed because the request timed out."},
        {29, L"\tThe DDE transaction failed."},
        {30,
         L"\tThe DDE transaction could not be completed because other DDE transactions were "
         L"being processed."},
        {31, L"There is no application associated with the given filename extension."},
        {32, L"The specified dynamic-link library was not found."},
    };
    // The code is streamed because the loop sets no trace; without it a failure would not tell
    // which row broke.
    for (const auto& c : cases) EXPECT_EQ(DescribeLaunchResult(c.code), c.text) << c.code;
    // No text for the other error codes nor for any success.
    for (uint32_t code : {1u, 4u, 6u, 7u, 9u, 10u, 12u, 25u, 33u, 42u, 0xFFFFFFFFu}) {
        // The samples sit at the edges: 12 and 25 bound the gap between 11 and 26, 33 follows the
        // last described code, and 0xFFFFFFFF would be -1 if the code were ever compared as
        // signed.
        EXPECT_EQ(DescribeLaunchResult(code), L"") << code;
    }
}

// The numbers are the Win32 SW_ values. Minimized is 6, SW_MINIMIZE, and not 2, SW_SHOWMINIMIZED,
// which would also activate the window.
TEST(LaunchResult, ShowStatesMapToWindowsShowCommands) {
    EXPECT_EQ(ShowCommandOf(TLaunchShowState::lsNormal), 1);
    EXPECT_EQ(ShowCommandOf(TLaunchShowState::lsMinimized), 6);
    EXPECT_EQ(ShowCommandOf(TLaunchShowState::lsMaximized), 3);
    EXPECT_EQ(ShowCommandOf(TLaunchShowState::lsHidden), 0);
}

TEST(CommandLines, StandardModeWithAndWithoutKeepingTheConnection) {
    // The address goes through as given: its "::5500" is the caller's, and no port is added here.
    EXPECT_EQ(StandardModeParameters(L"tech.example.com::5500", false),
              L"-connect tech.example.com::5500");
    EXPECT_EQ(StandardModeParameters(L"tech.example.com::5500", true),
              L"-autoreconnect -connect tech.example.com::5500");
    // An empty address is not refused: the switch is left with its trailing space and nothing
    // after it.
    EXPECT_EQ(StandardModeParameters(L"", false), L"-connect ");
    // The report line is the path, one space, then the parameters, with no quotes added around the
    // path.
    EXPECT_EQ(LaunchReportLine(L"C:\\k\\64\\WinVNC.exe", StandardModeParameters(L"h", true)),
              L"C:\\k\\64\\WinVNC.exe -autoreconnect -connect h");
}

TEST(CommandLines, AdvancedModeWithAndWithoutKeepingTheConnection) {
    // "Canal 10" loses "Canal ", and the remaining 10 follows a fixed 88, which gives 8810. Unlike
    // standard mode, the port is appended here, as "::80".
    EXPECT_EQ(AdvancedModeParameters(L"Canal 10", false, L"rep.example"),
              L"-id:8810 -connect rep.example::80");
    const std::wstring kept = AdvancedModeParameters(L"Canal 3", true, L"rep.example");
    // With the connection kept, the parameters start with a space, which standard mode does not
    // have.
    EXPECT_EQ(kept, L" -autoreconnect -id:883 -connect rep.example::80");
    // That leading space comes after the separator LaunchReportLine puts in, hence the two spaces
    // behind the path.
    EXPECT_EQ(LaunchReportLine(L"C:\\k\\32\\WinVNC.exe", kept),
              L"C:\\k\\32\\WinVNC.exe  -autoreconnect -id:883 -connect rep.example::80");
}

// What is removed is "Canal " with its space, wherever it stands, so "Canal 1Canal 2" gives "12".
// The result is not searched again: taking the inner match out of "CanCanal al 5" forms a new
// "Canal 5", which stays.
TEST(CommandLines, ChannelNumberRemovesEveryExactCaseCanal) {
    const struct {
        std::wstring text, number;
    } cases[] = {
        {L"Canal 1", L"1"},         {L"Canal 10", L"10"},           {L"canal 3", L"canal 3"},
        {L"Canal 1Canal 2", L"12"}, {L"CanCanal al 5", L"Canal 5"}, {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ChannelNumber(c.text), c.number);
}

// A prepared settings file needs no write; anything else that differs is written, in order.
TEST(ServerSettings, OnlyWhatDiffersIsWritten) {
    // The cases below refer to these entries by index, so reordering them changes what each case
    // expects.
    const std::vector<IniValue> wanted{{L"UltraVNC", L"passwd", L"0123ABCD"},
                                       {L"admin", L"RemoveAero", L"1"},
                                       {L"admin", L"Pollfullscreen", L"1"}};
    using File = std::map<std::pair<std::wstring, std::wstring>, std::wstring>;
    // A map from section and key to value plays the settings file. The extra Port entry shows that
    // keys nobody asked for cause no write.
    const File complete{{{L"UltraVNC", L"passwd"}, L"0123ABCD"},
                        {{L"admin", L"RemoveAero"}, L"1"},
                        {{L"admin", L"Pollfullscreen"}, L"1"},
                        {{L"admin", L"Port"}, L"5900"}};
    const struct Case {
        const char* name;
        std::function<void(File&)> change;
        std::vector<IniValue> written;
    } cases[] = {
        {"every value there, and more", [](File&) {}, {}},
        {"no file", [](File& f) { f.clear(); }, wanted},
        {"one key missing",
         [](File& f) {
             f.erase({L"admin", L"RemoveAero"});
         },
         {wanted[1]}},
        {"another value",
         [](File& f) {
             f[{L"admin", L"Pollfullscreen"}] = L"0";
         },
         {wanted[2]}},
        {"an empty value",
         [](File& f) {
             // The key is present but empty, which differs from the wanted value just as a missing
             // key does.
             f[{L"UltraVNC", L"passwd"}] = L"";
         },
         {wanted[0]}},
        {"another case",
         [](File& f) {
             // Values are compared with case, so the same hexadecimal digits in lower case are
             // written again.
             f[{L"UltraVNC", L"passwd"}] = L"0123abcd";
         },
         {wanted[0]}},
        {"two differ",
         [](File& f) {
             f.erase({L"UltraVNC", L"passwd"});
             // Values are compared as text: "true" does not count as "1". The unchanged middle
             // entry is skipped and the order of the other two is kept.
             f[{L"admin", L"Pollfullscreen"}] = L"true";
         },
         {wanted[0], wanted[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so no change carries over to the next one.
        File file = complete;
        c.change(file);
        // An absent key must come back as nullopt rather than as an empty string, so that
        // ValuesToWrite can tell the two apart.
        const auto read = [&](const std::wstring& section, const std::wstring& key) {
            const auto found = file.find({section, key});
            return found == file.end() ? std::nullopt : std::optional<std::wstring>(found->second);
        };
        EXPECT_EQ(ValuesToWrite(wanted, read), c.written);
    }
}

TEST(ServerSettings, RefusedWriteNamesTheFolderAndWhoPreparesIt) {
    const std::wstring expected =
        L"Impossible d'\u00e9crire dans C:\\Program Files\\Kalvane\\64 : un administrateur doit "
        L"pr\u00e9parer ce dossier (voir la documentation).";
    // With or without its final backslash the folder gives the same message, which shows it
    // without one.
    EXPECT_EQ(UnpreparedFolderMessage(L"C:\\Program Files\\Kalvane\\64\\"), expected);
    EXPECT_EQ(UnpreparedFolderMessage(L"C:\\Program Files\\Kalvane\\64"), expected);
}

}  // namespace
