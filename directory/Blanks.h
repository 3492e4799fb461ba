// The blanks around names and values, one set for the directory file, the download's headers
// and the directory tool alike. Pure C++, no Windows.
#pragma once

#include <string_view>

namespace directory {

// The C library's blanks: space, tab, line feed, vertical tab, form feed and carriage return.
// (Lines are split at their ends before they are trimmed, so within a line of the directory
// file this is space, tab, vertical tab and form feed, as the profile functions read it.)
constexpr bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// The text without the blanks at either end.
constexpr std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace directory
