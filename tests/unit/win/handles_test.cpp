// Owned handles and scoped device contexts against the real kernel and GDI: a failed open is
// no handle whatever its kind, ownership ends in one close, and a memory context gives its
// bitmap back.
#include "platform/Handles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// An exclusive open, which fails while another handle to the file is open.
platform::OwnedFile OpenAlone(const fs::path& file) {
    return platform::OwnedFile(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class OwnedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() /
                (L"kalvane-handles-" + std::to_wstring(GetCurrentProcessId()) + L".tmp");
    }
    void TearDown() override { DeleteFileW(file_.c_str()); }
    fs::path file_;
};

TEST_F(OwnedFileTest, FailedOpensAreNoHandleOfEitherKind) {
    const platform::OwnedFile missing(CreateFileW((file_ / L"none").c_str(), GENERIC_READ, 0,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Get(), INVALID_HANDLE_VALUE);
    const platform::OwnedHandle noProcess(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0));
    EXPECT_FALSE(noProcess);
    EXPECT_EQ(noProcess.Get(), nullptr);
}

TEST_F(OwnedFileTest, TheFileIsClosedOnceByWhoeverOwnsItLast) {
    platform::OwnedFile first = OpenAlone(file_);
    ASSERT_TRUE(first);
    EXPECT_FALSE(OpenAlone(file_)) << "still open";

    // Moved: the new owner holds it, the old one is empty.
    platform::OwnedFile second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_FALSE(OpenAlone(file_));

    // Released: nobody owns it, so it stays open until closed by hand.
    const HANDLE released = second.Release();
    EXPECT_FALSE(second);
    EXPECT_FALSE(OpenAlone(file_));
    platform::OwnedFile adopted(released);
    adopted.Reset();
    EXPECT_TRUE(OpenAlone(file_)) << "closed by Reset";
}

TEST(BitmapDCTest, DrawsIntoItsBitmapAndGivesSelectionsBack) {
    const platform::ClientDC screen(nullptr);
    platform::OwnedBitmap bitmap(CreateCompatibleBitmap(screen, 4, 4));
    ASSERT_TRUE(bitmap);
    {
        const platform::BitmapDC memory(screen, bitmap.Get());
        EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap.Get());
        SetPixel(memory, 1, 1, RGB(255, 0, 0));
        const platform::OwnedFont font(
            CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
        const HGDIOBJ before = GetCurrentObject(memory, OBJ_FONT);
        {
            const platform::SelectedObject selected(memory, font.Get());
            EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), font.Get());
        }
        EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), before);
    }
    platform::BitmapDC reader(screen, bitmap.Get());
    EXPECT_EQ(GetPixel(reader, 1, 1), RGB(255, 0, 0));
    reader.Select(nullptr);
    EXPECT_NE(GetCurrentObject(reader, OBJ_BITMAP), bitmap.Get()) << "its own bitmap is back";
}

}  // namespace
