// The directory file read from its bytes: encoding, INI rules, and the list and lookup agreeing.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "directory/DirectoryReader.h"

using namespace directory;

namespace {

using namespace std::string_literals;
using Keys = std::vector<std::pair<std::wstring, std::wstring>>;

// Decodes the bytes and then reads the section, so each table case goes through both steps
// together. The line number that IniKey also carries is dropped here; EveryListedNameFindsItsValue
// checks it.
Keys Technicians(const std::string& bytes) {
    Keys keys;
    for (const IniKey& key :
         ReadIniSection(DecodeDirectoryText(bytes, DecodeWindows1252), L"techniciens")) {
        keys.emplace_back(key.name, key.value);
    }
    return keys;
}

// The bytes are a std::string so that a case can hold null characters, but a bare literal would
// stop at the first one. The UTF-16 case therefore passes its length (2 bytes of mark and 17
// characters of 2 bytes, 36 in all), and the null character case uses the s suffix.
struct FileCase {
    const char* what;
    std::string bytes;
    Keys expected;
};

TEST(DirectoryReader, TableOfFiles) {
    // In the Windows-1252 case the byte 0x80 must become the euro sign; in Latin-1 it would be a
    // control character. In the case after it, C3 A9 is valid UTF-8 for one letter, yet comes out
    // as two characters because the lone E9 on the next line decides for the whole file.
    const FileCase cases[] = {
        {"ASCII, CR LF",
         "[techniciens]\r\nAlice=0A1B\r\nBob=2C3D\r\n",
         {{L"Alice", L"0A1B"}, {L"Bob", L"2C3D"}}},
        {"LF only, no final line break",
         "[techniciens]\nAlice=0A1B\nBob=2C3D",
         {{L"Alice", L"0A1B"}, {L"Bob", L"2C3D"}}},
        {"CR only",
         "[techniciens]\rAlice=0A1B\rBob=2C3D\r",
         {{L"Alice", L"0A1B"}, {L"Bob", L"2C3D"}}},
        {"UTF-8 without mark",
         "[techniciens]\r\nH\xC3\xA9l\xC3\xA8ne=01\r\nFran\xC3\xA7ois=02\r\n",
         {{L"H\u00e9l\u00e8ne", L"01"}, {L"Fran\u00e7ois", L"02"}}},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF[techniciens]\r\nH\xC3\xA9l\xC3\xA8ne=01\r\n",
         {{L"H\u00e9l\u00e8ne", L"01"}}},
        {"Windows-1252",
         "[techniciens]\r\nH\xE9l\xE8ne=01\r\nFran\xE7ois=02\r\n\x80uro=03\r\n",
         {{L"H\u00e9l\u00e8ne", L"01"}, {L"Fran\u00e7ois", L"02"}, {L"\u20acuro", L"03"}}},
        {"one byte that is not UTF-8 makes the whole file Windows-1252",
         "[techniciens]\r\nJ\xC3\xA9r\xC3\xB4me=01\r\nH\xE9l\xE8ne=02\r\n",
         {{L"J\u00c3\u00a9r\u00c3\u00b4me", L"01"}, {L"H\u00e9l\u00e8ne", L"02"}}},
        {"UTF-16 with mark",
         std::string("\xFF\xFE[\0t\0e\0c\0h\0n\0i\0c\0i\0e\0n\0s\0]\0\n\0\xE9\0=\0"
                     "1\0",
                     36),
         {{L"\u00e9", L"1"}}},
        {"blanks around names and values, tabs too",
         "[techniciens]\r\n  Alice \t=\t 0A1B  \r\n",
         {{L"Alice", L"0A1B"}}},
        {"blanks inside a name stay",
         "[techniciens]\r\nJean  Paul=01\r\n",
         {{L"Jean  Paul", L"01"}}},
        {"first of duplicate names, any case",
         "[techniciens]\r\nAlice=01\r\nBob=02\r\nALICE=03\r\nalice=04\r\n",
         {{L"Alice", L"01"}, {L"Bob", L"02"}}},
        {"accented duplicates in another case",
         "[techniciens]\r\n\xC3\x89ric=01\r\n\xC3\xA9RIC=02\r\n",
         {{L"\u00c9ric", L"01"}}},
        {"comment lines, also indented",
         "[techniciens]\r\n;Alice=01\r\n  ; Bob=02\r\nCarl=03\r\n",
         {{L"Carl", L"03"}}},
        {"a semicolon after the value belongs to it",
         "[techniciens]\r\nAlice=01 ; note\r\n",
         {{L"Alice", L"01 ; note"}}},
        {"one pair of enclosing quotes is removed",
         "[techniciens]\r\nA=\"01\"\r\nB='02'\r\nC=\"03\r\nD=\"0\"4\"\r\nE=\"05'\r\n",
         {{L"A", L"01"}, {L"B", L"02"}, {L"C", L"\"03"}, {L"D", L"0\"4"}, {L"E", L"\"05'"}}},
        {"a line without equals sign is no key, \"#\" no comment, an empty name is one",
         "[techniciens]\r\nAlice\r\n#Bob=01\r\n=02\r\nCarl=\r\n",
         {{L"#Bob", L"01"}, {L"", L"02"}, {L"Carl", L""}}},
        {"a null character ends the line",
         "[techniciens]\r\nAl\0ice=01\r\nBob=0\0"
         "2\r\n"s,
         {{L"Bob", L"0"}}},
        {"other sections and keys before any section are left out",
         "Top=00\r\n[autres]\r\nAlice=01\r\n[techniciens]\r\nBob=02\r\n[fin]\r\nCarl=03\r\n",
         {{L"Bob", L"02"}}},
        {"section name in any case and with blanks; only its first section counts",
         "[ TECHNICIENS ] x\r\nAlice=01\r\n[x]\r\nZed=09\r\n[Techniciens]\r\nBob=02\r\n",
         {{L"Alice", L"01"}}},
        {"a line with an unclosed bracket opens no section",
         "[techniciens]\r\nAlice=01\r\n[autres\r\nBob=02\r\n[]\r\nCarl=03\r\n",
         {{L"Alice", L"01"}, {L"Bob", L"02"}}},
        {"no section", "Alice=01\r\n", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists are compared whole, so a surplus key, a missing one or a different order fails
        // as well as a wrong value.
        EXPECT_EQ(Technicians(c.bytes), c.expected);
    }
}

TEST(DirectoryReader, EveryListedNameFindsItsValue) {
    const std::string file =
        "\xEF\xBB\xBF[techniciens]\r\n  H\xC3\xA9l\xC3\xA8ne =\"0A\"\r\nh\xC3\xA9l\xC3\xA8ne=0B\r\n"
        "  Bob\r\n;x=1\r\n\xC3\x89ric = 0C \r\n";
    const auto keys = ReadIniSection(DecodeDirectoryText(file, DecodeWindows1252), L"techniciens");
    // An assertion that ends the test, because keys[0] and keys[1] are read below.
    ASSERT_EQ(keys.size(), 2u);
    for (const IniKey& key : keys) {
        SCOPED_TRACE(testing::Message() << "line " << key.line);
        // FindIniValue returns an optional, which is unequal to a plain value when it is empty, so
        // a listed name that is not found fails here too.
        EXPECT_EQ(FindIniValue(keys, key.name), key.value);
    }
    // Lines that give no key still count, from 1 at the section line, so the second key reports 6
    // and not 3.
    EXPECT_EQ(keys[0].line, 2);
    EXPECT_EQ(keys[1].line, 6);
    // The capitals, accented ones included, find the first of the two duplicates: 0A without its
    // quotes, not 0B.
    EXPECT_EQ(FindIniValue(keys, L"H\u00c9L\u00c8NE"), L"0A");
    EXPECT_EQ(FindIniValue(keys, L"Absent"), std::nullopt);
}

}  // namespace
