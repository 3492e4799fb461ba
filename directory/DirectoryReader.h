// The technician directory file read from its bytes: the text's encoding (UTF-8 when the bytes
// are valid UTF-8, the ANSI code page otherwise) and the INI rules that directory files rely on.
// Pure C++, no Windows: the ANSI decoding is handed in, so the list and the lookup, the
// directory tool and the tests all read a file the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace directory {

// Turns bytes that are not UTF-8 into text: the system's ANSI code page on Windows
// (DecodeAnsi), Windows-1252 elsewhere (DecodeWindows1252).
using AnsiDecoder = std::wstring (*)(std::string_view bytes);

// Strict UTF-8: no overlong form, no surrogate, nothing above U+10FFFF, no truncated sequence.
// Characters above U+FFFF become surrogate pairs where wchar_t is 16 bits wide.
std::optional<std::wstring> DecodeUtf8(std::string_view bytes);
// How many of the bytes, from the first, are valid UTF-8 (all of them for valid UTF-8), with
// their text appended to `text` when one is given.
size_t Utf8ValidPrefix(std::string_view bytes, std::wstring* text = nullptr);

// The inverse of DecodeUtf8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(std::wstring_view text);

// Windows-1252 as Windows converts it: the five bytes it leaves undefined (81, 8D, 8F, 90, 9D)
// become the control characters of the same value.
std::wstring DecodeWindows1252(std::string_view bytes);

// A directory file's text. A UTF-8 byte-order mark, or bytes that are valid UTF-8, give UTF-8;
// a UTF-16 byte-order mark gives UTF-16 (as the profile functions read such files); anything
// else is decoded by `ansi`. The mark itself is not part of the text.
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

}  // namespace directory
