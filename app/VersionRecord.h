// Where the program records its version: versions.ini one folder above the program, in
// section "programmes", under the program's own file name.
#pragma once

#include <string>

namespace version_record {

inline constexpr wchar_t kSection[] = L"programmes";

// Folder of the program's full file name, with its trailing backslash, + "..\versions.ini".
std::wstring PathFor(const std::wstring& exeName);
// The program's file name with its extension, without folder.
std::wstring KeyFor(const std::wstring& exeName);

}  // namespace version_record
