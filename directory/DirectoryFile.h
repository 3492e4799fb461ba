// The technician directory file on disk (kalvane.ini): the names of a section and the value of
// a key, read with the rules of DirectoryReader.h. Like the profile functions it stands for, it
// holds only the path: every read sees the file's content of that moment. Under signed
// directories each read checks the signature of the bytes it reads, so that no read uses a file
// that another read refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace directory {

class DirectoryFile {
  public:
    // With `publicKeys` (the build's DirectoryPublicKeys), a file whose signature fails them
    // reads as empty.
    explicit DirectoryFile(std::wstring path, std::vector<std::string> publicKeys = {})
        : path_(std::move(path)), publicKeys_(std::move(publicKeys)) {}

    const std::wstring& Path() const { return path_; }

    // The key names of a section in file order; a missing or unreadable file, or a missing
    // section, gives none.
    std::vector<std::wstring> ReadSectionKeys(const std::wstring& section) const;
    // The value of a key, cut to its first 2047 characters; `defaultValue` when the key or the
    // file is missing.
    std::wstring ReadString(const std::wstring& section, const std::wstring& key,
                            const std::wstring& defaultValue) const;
    // Why the file reads as empty though it has content (its signature fails the keys), in one
    // line; nullopt when it is read as it stands.
    std::optional<std::wstring> Refusal() const;

  private:
    // The bytes the reads use: the file's, or none when its signature fails.
    std::string Bytes() const;

    std::wstring path_;
    std::vector<std::string> publicKeys_;
};

// The system's ANSI code page, as GetACP reported it at the first call.
std::wstring DecodeAnsi(std::string_view bytes);

}  // namespace directory
