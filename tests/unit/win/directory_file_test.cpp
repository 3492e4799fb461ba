// The directory file read from disk: what the update saves reads back as written, an older
// file in the ANSI code page stays readable, and every read sees the file of that moment.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "directory/DirectoryFile.h"
#include "directory/SaveFile.h"

using namespace directory;

namespace fs = std::filesystem;

namespace {

class DirectoryFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // A folder name outside ASCII, as a user's own folder may have.
        folder_ = fs::temp_directory_path() /
                  (L"kalvane-\u00e9quipe-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::wstring Path() const { return (folder_ / L"kalvane.ini").wstring(); }
    void Write(const std::string& bytes) const {
        std::ofstream(fs::path(Path()), std::ios::binary) << bytes;
    }

    fs::path folder_;
};

TEST_F(DirectoryFileTest, SavedUtf8AndOlderAnsiFilesReadTheSame) {
    DirectoryFile directory(Path());
    const std::vector<std::wstring> names{L"H\u00e9l\u00e8ne", L"Fran\u00e7ois"};

    SaveTextFileUtf8(Path(), L"[techniciens]\r\nH\u00e9l\u00e8ne=0A\r\nFran\u00e7ois=\"0B\"\r\n");
    EXPECT_EQ(directory.ReadSectionKeys(L"techniciens"), names);
    EXPECT_EQ(directory.ReadString(L"techniciens", L"H\u00e9l\u00e8ne", L""), L"0A");
    EXPECT_EQ(directory.ReadString(L"TECHNICIENS", L"fran\u00c7ois", L""), L"0B");

    Write("[techniciens]\r\nH\xE9l\xE8ne=0C\r\nFran\xE7ois=0D\r\n");  // GetACP() is 1252 here
    EXPECT_EQ(directory.ReadSectionKeys(L"techniciens"), names);
    EXPECT_EQ(directory.ReadString(L"techniciens", L"H\u00e9l\u00e8ne", L""), L"0C");
}

TEST_F(DirectoryFileTest, MissingFileOrKeyGivesNothing) {
    DirectoryFile directory(Path());
    EXPECT_EQ(directory.ReadSectionKeys(L"techniciens"), std::vector<std::wstring>{});
    EXPECT_EQ(directory.ReadString(L"techniciens", L"Alice", L"def"), L"def");

    Write("[techniciens]\r\nAlice=\r\n");
    EXPECT_EQ(directory.ReadString(L"techniciens", L"Alice", L"def"), L"");
    EXPECT_EQ(directory.ReadString(L"techniciens", L"Bob", L"def"), L"def");
    Write("[techniciens]\r\nAlice=" + std::string(3000, 'A') + "\r\n");
    EXPECT_EQ(directory.ReadString(L"techniciens", L"Alice", L""), std::wstring(2047, L'A'));
}

}  // namespace
