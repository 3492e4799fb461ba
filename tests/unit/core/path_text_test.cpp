// File names split at their last folder separator, as the program names its own files.
#include <gtest/gtest.h>

#include "platform/PathText.h"

namespace {

using platform::FileNameOf;
using platform::FolderOf;
using platform::WithExtension;

TEST(PathText, SplitsAtTheLastSeparatorOfAnyKind) {
    const struct {
        std::wstring path, folder, name;
    } cases[] = {
        {L"C:\\Kalvane\\kalvane.exe", L"C:\\Kalvane\\", L"kalvane.exe"},
        {L"\\\\serveur\\partage\\k.exe", L"\\\\serveur\\partage\\", L"k.exe"},
        {L"C:/mixte\\dossier/k.exe", L"C:/mixte\\dossier/", L"k.exe"},
        {L"C:k.exe", L"C:", L"k.exe"},
        {L"k.exe", L"", L"k.exe"},
        {L"C:\\dossier\\", L"C:\\dossier\\", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    }
}

TEST(PathText, ReplacesOnlyTheFileNamesLastExtension) {
    const struct {
        std::wstring path, result;
    } cases[] = {
        {L"C:\\Kalvane\\kalvane.exe", L"C:\\Kalvane\\kalvane.ini"},
        {L"C:\\Kalvane\\kalvane.v2.exe", L"C:\\Kalvane\\kalvane.v2.ini"},
        // A dot in a folder name is no extension of the file.
        {L"C:\\Kalvane.d\\kalvane", L"C:\\Kalvane.d\\kalvane.ini"},
        {L"C:\\Kalvane\\kalvane.", L"C:\\Kalvane\\kalvane.ini"},
        {L"kalvane", L"kalvane.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithExtension(c.path, L".ini"), c.result) << c.path;
}

}  // namespace
