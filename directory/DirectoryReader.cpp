// Reads the technician directory from its bytes: encoding first, then the INI lines.
#include "directory/DirectoryReader.h"

#include <unordered_set>

#include "directory/Blanks.h"

namespace directory {

namespace {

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

std::wstring DecodeDirectoryText(std::string_view bytes, AnsiDecoder ansi) {
    return DecodeUnlabelledText(bytes, ansi, ByteOrderMark::Removed);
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

bool SavedTextNamesATechnician(std::wstring_view text) {
    // Saved text is valid UTF-8, so the ANSI decoder is never asked.
    return !ReadIniSection(DecodeDirectoryText(EncodeUtf8(text), DecodeWindows1252),
                           TechniciansSection)
                .empty();
}

}  // namespace directory
