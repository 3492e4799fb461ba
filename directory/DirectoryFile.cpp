// The directory file read from disk through DirectoryReader; the Windows half decodes the
// ANSI code page.
#include "directory/DirectoryFile.h"

#include <windows.h>

#include "directory/CodePageText.h"
#include "directory/DirectoryReader.h"
#include "platform/FileRead.h"

namespace directory {

namespace {

constexpr size_t kValueLength = 2047;  // a 2048-character buffer with its terminating zero

// The whole file, or nothing when it cannot be read: a missing directory is an empty one. A
// path of MAX_PATH characters or more is not read, as the profile functions and the save do
// not: whether Windows opens such a path depends on its version and settings.
std::string ReadBytes(const std::wstring& path) {
    if (path.size() >= MAX_PATH) return {};
    return platform::ReadWholeFile(path).value_or(std::string());
}

std::vector<IniKey> ReadSection(const std::wstring& path, const std::wstring& section) {
    return ReadIniSection(DecodeDirectoryText(ReadBytes(path), DecodeAnsi), section);
}

}  // namespace

std::wstring DecodeAnsi(std::string_view bytes) {
    static const UINT ansiCodePage = GetACP();
    // Bytes that the code page cannot convert at all are no text: the directory reads as
    // empty, as an unreadable file does.
    return DecodeCodePage(bytes, ansiCodePage).value_or(std::wstring());
}

std::vector<std::wstring> DirectoryFile::ReadSectionKeys(const std::wstring& section) const {
    std::vector<std::wstring> names;
    for (IniKey& key : ReadSection(path_, section)) names.push_back(std::move(key.name));
    return names;
}

std::wstring DirectoryFile::ReadString(const std::wstring& section, const std::wstring& key,
                                       const std::wstring& defaultValue) const {
    const auto value = FindIniValue(ReadSection(path_, section), key);
    return value ? value->substr(0, kValueLength) : defaultValue;
}

}  // namespace directory
