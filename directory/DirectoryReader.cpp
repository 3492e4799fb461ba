// Reads the technician directory from its bytes: encoding first, then the INI lines.
#include "directory/DirectoryReader.h"

#include <array>
#include <unordered_set>

namespace directory {

namespace {

void AppendCodePoint(std::wstring& text, char32_t c) {
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        text += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        text += static_cast<wchar_t>(c);
    }
}

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// UTF-16 code units in either byte order; a lone odd byte at the end is dropped, and so is
// an unpaired surrogate where wchar_t holds code points.
std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::wstring text;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if constexpr (sizeof(wchar_t) == 2) {
            text += static_cast<wchar_t>(unit);
        } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() &&
                   units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            AppendCodePoint(text, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (unit < 0xD800 || unit >= 0xE000) {
            text += static_cast<wchar_t>(unit);
        }
    }
    return text;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f'; }

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Simple upper-to-lower case folding over the letters a French or European name uses.
wchar_t FoldCase(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 32);
    if (c == 0x178) return 0xFF;  // Ÿ
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return static_cast<wchar_t>(c + 1);
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return static_cast<wchar_t>(c + 1);
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return static_cast<wchar_t>(c + 1);
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return static_cast<wchar_t>(c + 1);
    return c;
}

std::wstring Folded(std::wstring_view name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = FoldCase(c);
    return folded;
}

// The value as the profile functions return it: one pair of enclosing quotes (" or ') removed.
std::wstring_view Unquote(std::wstring_view value) {
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

size_t Utf8ValidPrefix(std::string_view bytes, std::wstring* text) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            if (text) *text += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        size_t length;
        char32_t c;
        char32_t smallest;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, smallest = 0x10000;
        } else {
            break;  // a continuation byte, C0, C1 (always overlong) or F5 to FF
        }
        if (bytes.size() - i < length) break;
        size_t k = 1;
        for (; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) break;
            c = (c << 6) | (next & 0x3F);
        }
        if (k < length || c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) break;
        if (text) AppendCodePoint(*text, c);
        i += length;
    }
    return i;
}

std::optional<std::wstring> DecodeUtf8(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    if (Utf8ValidPrefix(bytes, &text) != bytes.size()) return std::nullopt;
    return text;
}

std::string EncodeUtf8(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
            static_cast<char32_t>(text[i + 1]) >= 0xDC00 &&
            static_cast<char32_t>(text[i + 1]) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::wstring DecodeWindows1252(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text += static_cast<wchar_t>(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
    }
    return text;
}

std::wstring DecodeDirectoryText(std::string_view bytes, AnsiDecoder ansi) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        // A file that says it is UTF-8 is read as UTF-8; a damaged sequence in it cannot be
        // told apart from another encoding, so it is read in the ANSI code page like any file
        // that is not UTF-8.
        if (auto text = DecodeUtf8(bytes)) return *text;
        return ansi(bytes);
    }
    if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
    if (auto text = DecodeUtf8(bytes)) return *text;
    return ansi(bytes);
}

std::vector<std::wstring_view> SplitLines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring_view::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = text.substr(end, 2) == L"\r\n" ? end + 2 : end + 1;
    }
    return lines;
}

bool EqualNames(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

std::vector<IniKey> ReadIniSection(std::wstring_view text, std::wstring_view section) {
    std::vector<IniKey> keys;
    std::unordered_set<std::wstring> seen;  // folded names, so that the first of a name holds
    enum { Before, Inside, After } state = Before;  // only the first section of the name counts
    int lineNumber = 0;
    for (std::wstring_view line : SplitLines(text)) {
        ++lineNumber;
        // A list box item and a profile name end at the first null character.
        line = Trim(line.substr(0, line.find(L'\0')));
        if (line.empty() || line.front() == L';') continue;
        const size_t close = line.front() == L'[' ? line.find(L']') : std::wstring_view::npos;
        if (close != std::wstring_view::npos) {
            const bool named = EqualNames(Trim(line.substr(1, close - 1)), section);
            if (state == Inside) state = After;
            if (named && state == Before) state = Inside;
            continue;
        }
        const size_t equals = line.find(L'=');
        if (state != Inside || equals == std::wstring_view::npos) continue;
        const std::wstring_view name = Trim(line.substr(0, equals));
        if (!seen.insert(Folded(name)).second) continue;
        keys.push_back(
            {std::wstring(name), std::wstring(Unquote(Trim(line.substr(equals + 1)))), lineNumber});
    }
    return keys;
}

std::optional<std::wstring> FindIniValue(const std::vector<IniKey>& keys, std::wstring_view key) {
    for (const IniKey& k : keys)
        if (EqualNames(k.name, key)) return k.value;
    return std::nullopt;
}

}  // namespace directory
