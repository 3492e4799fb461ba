// The technician directory file read from its bytes: its text (TextCodec.h decides the encoding)
// and the INI rules that directory files rely on. Pure C++, no Windows: the ANSI decoding is
// handed in, so the list and the lookup, the directory tool and the tests all read a file the
// same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/TextCodec.h"  // the decoders, for the callers of DecodeDirectoryText

namespace directory {

// The directory file's section of technicians: each key a name, each value a scrambled address.
inline constexpr wchar_t TechniciansSection[] = L"techniciens";

// A directory file's text: DecodeUnlabelledText without the byte-order mark, as the profile
// functions read such files.
std::wstring DecodeDirectoryText(std::string_view bytes, AnsiDecoder ansi);

// The lines of a text, without their ends: a line ends at CR LF, LF or CR.
std::vector<std::wstring_view> SplitLines(std::wstring_view text);

// Section and key names are compared as the profile functions compare them: without regard to
// case (ASCII, Latin-1 and Latin Extended-A letters).
bool EqualNames(std::wstring_view a, std::wstring_view b);

struct IniKey {
    std::wstring name;   // blanks around it removed
    std::wstring value;  // blanks around it removed, then one pair of enclosing quotes
    int line;            // 1-based line of the file that holds it
};

// The keys of `section` in file order, as the profile functions see them: lines end at CR LF,
// LF or CR, and at a null character; a line whose first non-blank character is ";" is a comment
// ("#" is not); "[name]" opens a section, and only the first section of that name (any case)
// counts; in it, a line "name=value" is a key, a line without "=" is nothing. A name seen
// earlier (any case) is left out, so that the first one holds and every listed name finds its
// own value. A text without that section gives no keys.
std::vector<IniKey> ReadIniSection(std::wstring_view text, std::wstring_view section);

// The value of `key` among `keys` (names compared as EqualNames), or nullopt.
std::optional<std::wstring> FindIniValue(const std::vector<IniKey>& keys, std::wstring_view key);

// Whether the directory reader lists a technician once `text` is saved as the directory file
// (UTF-8, as the program saves it): a byte-order mark in front, for one, is then no part of the
// section's line.
bool SavedTextNamesATechnician(std::wstring_view text);

}  // namespace directory
