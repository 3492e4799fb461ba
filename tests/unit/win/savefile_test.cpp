// Saving the directory file: exact UTF-8 bytes, and on every failure the old file intact and no
// temporary file left in the folder.
#include "directory/SaveFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/Failure.h"
#include "platform/Handles.h"
#include "tests/unit/FailureOf.h"

using namespace directory;

namespace fs = std::filesystem;

namespace {

// Saves real files through SaveTextFileUtf8 in a scratch folder rebuilt for each test, then judges
// the result from disk. A test puts old bytes in place with Write, saves, and checks the outcome
// with Read for the bytes and Names for the folder's contents. Failing saves go through
// SaveFailure, which hands back the message for comparison. The process id in the folder name
// keeps simultaneous runs apart.
class SaveFile : public testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"kalvane-save-" + std::to_wstring(GetCurrentProcessId());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = folder_ + L"\\kalvane.ini";
    }
    void TearDown() override {
        // A test may leave its file read-only, which can block deletion, so attributes are reset
        // before the folder is removed.
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder_);
    }

    static std::string Read(const std::wstring& path) {
        // Binary mode keeps \r\n as two bytes. A file that cannot be opened also reads as "", so
        // an empty result alone does not prove that the file exists.
        std::ifstream in(fs::path(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::wstring& path, const std::string& bytes) {
        std::ofstream(fs::path(path), std::ios::binary) << bytes;
    }
    // Names in a folder, to see that no temporary file stayed behind.
    static std::set<std::wstring> Names(const std::wstring& folder) {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().wstring());
        return names;
    }
    static std::wstring SaveFailure(const std::wstring& path, const std::wstring& text) {
        return FailureOf([&] { SaveTextFileUtf8(path, text); });
    }
    // Only the start of the message: the system's reason follows it, so tests compare a prefix of
    // this length.
    std::wstring CannotCreate(const std::wstring& path) const {
        return L"Impossible de cr\u00e9er le fichier \"" + path + L"\". ";
    }

    std::wstring folder_;
    std::wstring target_;
};

TEST_F(SaveFile, WritesExactUtf8WithoutMark) {
    SaveTextFileUtf8(target_, L"[techniciens]\r\nJ\u00e9r\u00f4me=41\r\n\u20ac");
    EXPECT_EQ(Read(target_), "[techniciens]\r\nJ\xc3\xa9r\xc3\xb4me=41\r\n\xe2\x82\xac");

    // A longer old file is replaced whole; a mark that is part of the text is written back.
    Write(target_, std::string(5000, 'x'));
    SaveTextFileUtf8(target_, L"\uFEFF[techniciens]");
    EXPECT_EQ(Read(target_), "\xef\xbb\xbf[techniciens]");

    SaveTextFileUtf8(target_, L"");
    EXPECT_EQ(Read(target_), "");
    // Also proves that the empty save left a real file, since Read gives "" for a missing one too.
    EXPECT_EQ(Names(folder_), std::set<std::wstring>{L"kalvane.ini"});
}

TEST_F(SaveFile, ReadOnlyTargetKeepsOldBytes) {
    Write(target_, "old\r\n");
    SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::wstring message = SaveFailure(target_, L"new");
    EXPECT_EQ(message.substr(0, CannotCreate(target_).size()), CannotCreate(target_));
    EXPECT_GT(message.size(), CannotCreate(target_).size()) << "the system's reason follows";
    EXPECT_EQ(Read(target_), "old\r\n");
    EXPECT_EQ(Names(folder_), std::set<std::wstring>{L"kalvane.ini"});
}

TEST_F(SaveFile, LockedTargetKeepsOldBytes) {
    Write(target_, "old\r\n");
    // Share mode 0 refuses every other open of the file while this handle lives.
    platform::OwnedFile lock(CreateFileW(target_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock);
    const std::wstring message = SaveFailure(target_, L"new");
    // Must come before Read, whose own open would otherwise be refused and give "".
    lock.Reset();
    EXPECT_EQ(message.substr(0, CannotCreate(target_).size()), CannotCreate(target_));
    EXPECT_EQ(Read(target_), "old\r\n");
    EXPECT_EQ(Names(folder_), std::set<std::wstring>{L"kalvane.ini"});
}

TEST_F(SaveFile, MissingFolderFails) {
    const std::wstring path = folder_ + L"\\absent\\kalvane.ini";
    const std::wstring message = SaveFailure(path, L"new");
    EXPECT_EQ(message.substr(0, CannotCreate(path).size()), CannotCreate(path));
    // Neither the absent folder nor a temporary file was created in the parent.
    EXPECT_TRUE(Names(folder_).empty());
}

TEST_F(SaveFile, PathLengthLimit) {
    // A folder whose file "kalvane.ini" makes a path of exactly 259 characters.
    const std::wstring fileName = L"\\kalvane.ini";
    // The name with its backslash is 12 characters, so the folder gets 259 - 12 = 247.
    const size_t folderLength = 259 - fileName.size();
    // Guards the unsigned subtraction below, which would wrap to a huge count under a long temp
    // path.
    ASSERT_LT(folder_.size() + 2, folderLength);
    const std::wstring deep =
        folder_ + L"\\" + std::wstring(folderLength - folder_.size() - 1, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));

    const std::wstring longest = deep + fileName;
    ASSERT_EQ(longest.size(), 259u);
    SaveTextFileUtf8(longest, L"[techniciens]");  // its temporary name is longer still
    EXPECT_EQ(Read(longest), "[techniciens]");
    EXPECT_EQ(Names(deep), std::set<std::wstring>{L"kalvane.ini"});

    // One character too many (247 + 13 = 260), then far too many (247 + 1 + 200 = 448).
    for (const std::wstring& tooLong :
         {deep + L"\\kalvane1.ini", deep + L"\\" + std::wstring(200, L'k')}) {
        SCOPED_TRACE(tooLong.size());
        EXPECT_EQ(SaveFailure(tooLong, L"new"), L"Le chemin sp\u00e9cifi\u00e9 est trop long");
    }
    EXPECT_EQ(Names(deep), std::set<std::wstring>{L"kalvane.ini"});
}

}  // namespace
