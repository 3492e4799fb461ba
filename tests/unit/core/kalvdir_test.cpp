// The directory tool's make and check: what make writes is what Kalvane lists, and check
// reports every technician, with its line, as Kalvane reads the file.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/kalvdir/DirectoryTool.h"

namespace {

const kalvdir::Keys kKeys{.start = 4660, .multiplier = 22136, .addend = 39612};

struct CheckResult {
    int status;
    std::string out;
    std::string notes;
};

CheckResult Check(const std::string& file) {
    std::ostringstream out, notes;
    const int status = kalvdir::CheckDirectory(file, "kalvane.ini", kKeys, out, notes);
    return {status, out.str(), notes.str()};
}

std::string MakeError(const std::string& input) {
    try {
        kalvdir::MakeDirectory(input, "in.txt", kKeys);
    } catch (const kalvdir::InputError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(Kalvdir, MakeRefusesNamesThatWouldNotBeListed) {
    EXPECT_EQ(MakeError("[boss]=tech.example.com\nalice=10.0.0.1\n;bob=10.0.0.2\n"),
              "in.txt:1: the name \"[boss]\" starts with \"[\": Kalvane would not list it");
    EXPECT_EQ(MakeError("alice=10.0.0.1\r\n  ;bob=10.0.0.2\r\ncarol=10.0.0.3\r\n"),
              "in.txt:2: the name \";bob\" starts with \";\": Kalvane would not list it");
    EXPECT_EQ(MakeError("alice=10.0.0.1\n\n# a comment\nbob\n"), "in.txt:4: expected name=address");
    EXPECT_EQ(MakeError("alice=10.0.0.1\n=10.0.0.2\n"), "in.txt:2: expected name=address");
}

TEST(Kalvdir, MakeWritesUtf8ThatCheckListsInOrder) {
    // The same technicians typed in UTF-8 and in Windows-1252 (Notepad's "ANSI").
    for (const std::string& input :
         {std::string("H\xC3\xA9l\xC3\xA8ne =10.0.0.1\r\n# "
                      "pause\r\nFran\xC3\xA7ois=tech.example.com::5500\r\n"),
          std::string(
              "H\xE9l\xE8ne =10.0.0.1\r\n# pause\r\nFran\xE7ois=tech.example.com::5500\r\n")}) {
        const std::string file = kalvdir::MakeDirectory(input, "in.txt", kKeys);
        EXPECT_TRUE(file.starts_with("[techniciens]\r\nH\xC3\xA9l\xC3\xA8ne=")) << file;
        const CheckResult result = Check(file);
        EXPECT_EQ(result.status, 0) << result.notes;
        EXPECT_EQ(result.notes, "");
        EXPECT_EQ(result.out,
                  "2\tH\xC3\xA9l\xC3\xA8ne\t10.0.0.1\tok\n"
                  "3\tFran\xC3\xA7ois\ttech.example.com::5500\tok\n");
    }
}

TEST(Kalvdir, CheckFailsWithoutTechnician) {
    // What make used to write for the lines "[boss]=...", "alice=...", ";bob=...", "carol=...".
    for (const std::string& file :
         {std::string("[techniciens]\r\n[boss]=4142\r\nalice=4142\r\n;bob=4142\r\ncarol=4142\r\n"),
          std::string(""), std::string("[autres]\r\nalice=4142\r\n")}) {
        const CheckResult result = Check(file);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.notes, "kalvane.ini: no technician in section [techniciens]\n");
    }
}

TEST(Kalvdir, CheckReportsBytesThatAreNotUtf8AndGoesOn) {
    const std::string good = kalvdir::Scramble("10.0.0.9", kKeys);
    const CheckResult result = Check("[techniciens]\r\n=\xC8\r\nalice=" + good + "\r\n");
    EXPECT_EQ(result.notes,
              "kalvane.ini:2: not valid UTF-8: the whole file is read as Windows-1252, as "
              "Kalvane reads it in the ANSI code page\n");
    EXPECT_EQ(result.out, "2\t\t(empty address)\tREFUSED\n3\talice\t10.0.0.9\tok\n");
    EXPECT_EQ(result.status, 1);
}

TEST(Kalvdir, OverlongUtf8IsNotAHexDigit) {
    // "4" written as C0 B4 in a scrambled value: Kalvane reads the file as Windows-1252 and
    // refuses the value, so check must too.
    std::string scrambled = kalvdir::Scramble("10.0.0.4", kKeys);
    const size_t four = scrambled.find('4');
    ASSERT_NE(four, std::string::npos);
    scrambled.replace(four, 1, "\xC0\xB4");
    const CheckResult result = Check("[techniciens]\r\nalice=" + scrambled + "\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("REFUSED"), std::string::npos) << result.out;
    EXPECT_NE(result.notes.find("kalvane.ini:2: not valid UTF-8"), std::string::npos);
}

TEST(Kalvdir, ScrambleDecodesUtf8Strictly) {
    for (const char* address : {"10.0.0.\xC0\xB4", "h\xED\xA0\x80", "h\xF4\x90\x80\x80", "h\xC3"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(kalvdir::Scramble(address, kKeys), kalvdir::InputError);
    }
    EXPECT_NO_THROW(kalvdir::Scramble("caf\xC3\xA9.example", kKeys));
}

TEST(Kalvdir, MakeWritesEachNameAsKalvaneListsIt) {
    // A vertical tab or form feed in front of "[" or ";" is a blank to the reader: the line
    // would open a section or be a comment, and the technicians after it would be lost.
    EXPECT_EQ(MakeError("\v[boss]=tech.example.com\nalice=10.0.0.1\n"),
              "in.txt:1: the name \"[boss]\" starts with \"[\": Kalvane would not list it");
    EXPECT_EQ(MakeError("alice=10.0.0.1\n\f;bob=10.0.0.2\n"),
              "in.txt:2: the name \";bob\" starts with \";\": Kalvane would not list it");
    // The reader ends a line at a null character: the technician would be lost.
    EXPECT_EQ(MakeError("alice=10.0.0.1\nbo" + std::string(1, '\0') + "b=10.0.0.2\n"),
              "in.txt:2: the name holds a null character: Kalvane would cut it there");

    const std::string file = kalvdir::MakeDirectory("\valice\f=10.0.0.1\n", "in.txt", kKeys);
    EXPECT_EQ(Check(file).out, "2\talice\t10.0.0.1\tok\n");
    EXPECT_TRUE(file.starts_with("[techniciens]\r\nalice=")) << file;
}

}  // namespace
