// An INI file object over the Windows profile functions. It holds only the path: every read
// and write goes to the file through the profile functions at that moment.
#pragma once

#include <string>
#include <vector>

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
    // The key names of a section in file order; the buffer starts at 1024 characters and grows
    // four times whenever the answer fills it to within two characters.
    std::vector<std::wstring> ReadSectionKeys(const std::wstring& section) const;

private:
    std::wstring path_;
};
