// INI file object over GetPrivateProfileStringW / WritePrivateProfileStringW.
#include "platform/IniFile.h"

#include <windows.h>

#include "platform/Failure.h"

namespace platform {

IniFile::~IniFile() {
    // A null section, key and value flushes the cached copy of this file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
}

std::wstring IniFile::ReadString(const std::wstring& section, const std::wstring& key,
                                 const std::wstring& defaultValue) const {
    wchar_t buffer[2048];
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer,
                                       2048, path_.c_str());
    return std::wstring(buffer, n);
}

void IniFile::WriteString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& value) {
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path_.c_str()))
        throw Failure(L"Impossible d'\u00e9crire dans " + path_);
}

void IniFile::WriteBool(const std::wstring& section, const std::wstring& key, bool value) {
    WriteString(section, key, value ? L"1" : L"0");
}

}  // namespace platform
