// The directory file read from disk through DirectoryReader; the Windows half decodes the
// ANSI code page.
#include "directory/DirectoryFile.h"

#include <windows.h>

#include "directory/CodePageText.h"
#include "directory/DirectoryReader.h"
#include "directory/Signature.h"
#include "directory/SignatureCheck.h"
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

}  // namespace

std::wstring DecodeAnsi(std::string_view bytes) {
    static const UINT ansiCodePage = GetACP();
    // Bytes that the code page cannot convert at all are no text: the directory reads as
    // empty, as an unreadable file does.
    return DecodeCodePage(bytes, ansiCodePage).value_or(std::wstring());
}

std::string DirectoryFile::Bytes() const {
    std::string bytes = ReadBytes(path_);
    if (RefusalOfFileOnDisk(bytes, path_, publicKeys_, VerifyP256Signature)) return {};
    return bytes;
}

std::optional<std::wstring> DirectoryFile::Refusal() const {
    return RefusalOfFileOnDisk(ReadBytes(path_), path_, publicKeys_, VerifyP256Signature);
}

std::vector<std::wstring> DirectoryFile::ReadSectionKeys(const std::wstring& section) const {
    std::vector<std::wstring> names;
    for (IniKey& key : ReadIniSection(DecodeDirectoryText(Bytes(), DecodeAnsi), section))
        names.push_back(std::move(key.name));
    return names;
}

std::wstring DirectoryFile::ReadString(const std::wstring& section, const std::wstring& key,
                                       const std::wstring& defaultValue) const {
    const auto value =
        FindIniValue(ReadIniSection(DecodeDirectoryText(Bytes(), DecodeAnsi), section), key);
    return value ? value->substr(0, kValueLength) : defaultValue;
}

}  // namespace directory
