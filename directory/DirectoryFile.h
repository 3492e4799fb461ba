// The technician directory file on disk (kalvane.ini): the names of a section and the value of
// a key, read with the rules of DirectoryReader.h. Like the profile functions it stands for, it
// holds only the path: every read sees the file's content of that moment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace directory {

class DirectoryFile {
  public:
    explicit DirectoryFile(std::wstring path) : path_(std::move(path)) {}

    const std::wstring& Path() const { return path_; }

    // The key names of a section in file order; a missing or unreadable file, or a missing
    // section, gives none.
    std::vector<std::wstring> ReadSectionKeys(const std::wstring& section) const;
    // The value of a key, cut to its first 2047 characters; `defaultValue` when the key or the
    // file is missing.
    std::wstring ReadString(const std::wstring& section, const std::wstring& key,
                            const std::wstring& defaultValue) const;

  private:
    std::wstring path_;
};

// The system's ANSI code page, as GetACP reported it at the first call.
std::wstring DecodeAnsi(std::string_view bytes);

}  // namespace directory
