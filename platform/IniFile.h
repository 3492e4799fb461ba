// An INI file object over the Windows profile functions. It holds only the path: every read
// and write goes to the file through the profile functions at that moment.
#pragma once

#include <string>

namespace platform {

class IniFile {
  public:
    explicit IniFile(std::wstring path) : path_(std::move(path)) {}
    ~IniFile();  // flushes the profile cache for this file
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::wstring& Path() const { return path_; }

    // Reads into a buffer of 2048 characters, so at most 2047 come back.
    std::wstring ReadString(const std::wstring& section, const std::wstring& key,
                            const std::wstring& defaultValue) const;
    // Throws Failure "Impossible d'écrire dans <path>" when Windows refuses the write.
    void WriteString(const std::wstring& section, const std::wstring& key,
                     const std::wstring& value);
    void WriteBool(const std::wstring& section, const std::wstring& key, bool value);

  private:
    std::wstring path_;
};

}  // namespace platform
