// Content-Type parsing and charset names for the directory download.
#include "directory/Charset.h"

#include <array>
#include <string_view>

#include "directory/Blanks.h"
#include "platform/AsciiText.h"

namespace directory {

namespace {

// One parameter's value: a quoted string loses its quotes (and backslash escapes), a token
// is taken as it stands. `pos` is left after the value.
std::wstring ReadValue(const std::wstring& text, size_t& pos) {
    std::wstring value;
    if (pos < text.size() && text[pos] == L'"') {
        for (++pos; pos < text.size() && text[pos] != L'"'; ++pos) {
            if (text[pos] == L'\\' && pos + 1 < text.size()) ++pos;
            value += text[pos];
        }
        if (pos < text.size()) ++pos;  // closing quote
        while (pos < text.size() && text[pos] != L';') ++pos;
        return std::wstring(Trim(value));
    }
    size_t end = text.find(L';', pos);
    if (end == std::wstring::npos) end = text.size();
    value.assign(Trim(std::wstring_view(text).substr(pos, end - pos)));
    pos = end;
    // A single-quoted value is not HTTP, but servers send it; its quotes are removed too.
    if (value.size() >= 2 && value.front() == L'\'' && value.back() == L'\'')
        value = std::wstring(Trim(std::wstring_view(value).substr(1, value.size() - 2)));
    return value;
}

struct CharsetCodePage {
    std::wstring_view name;
    unsigned codePage;
};

// Lower-case names (with the usual aliases) of the character sets a distribution server may
// plausibly declare, and their Windows code pages.
constexpr std::array kCharsets{
    CharsetCodePage{L"utf-8", 65001},       CharsetCodePage{L"utf8", 65001},
    CharsetCodePage{L"iso-8859-1", 28591},  CharsetCodePage{L"iso8859-1", 28591},
    CharsetCodePage{L"iso_8859-1", 28591},  CharsetCodePage{L"latin1", 28591},
    CharsetCodePage{L"latin-1", 28591},     CharsetCodePage{L"l1", 28591},
    CharsetCodePage{L"cp819", 28591},       CharsetCodePage{L"ibm819", 28591},
    CharsetCodePage{L"iso-ir-100", 28591},  CharsetCodePage{L"csisolatin1", 28591},
    CharsetCodePage{L"iso-8859-2", 28592},  CharsetCodePage{L"latin2", 28592},
    CharsetCodePage{L"iso-8859-9", 28599},  CharsetCodePage{L"latin5", 28599},
    CharsetCodePage{L"iso-8859-15", 28605}, CharsetCodePage{L"iso8859-15", 28605},
    CharsetCodePage{L"iso_8859-15", 28605}, CharsetCodePage{L"latin-9", 28605},
    CharsetCodePage{L"latin9", 28605},      CharsetCodePage{L"l9", 28605},
    CharsetCodePage{L"windows-1250", 1250}, CharsetCodePage{L"windows-1251", 1251},
    CharsetCodePage{L"windows-1252", 1252}, CharsetCodePage{L"cp1252", 1252},
    CharsetCodePage{L"windows-1253", 1253}, CharsetCodePage{L"windows-1254", 1254},
    CharsetCodePage{L"windows-1255", 1255}, CharsetCodePage{L"windows-1256", 1256},
    CharsetCodePage{L"windows-1257", 1257}, CharsetCodePage{L"windows-1258", 1258},
    CharsetCodePage{L"us-ascii", 20127},    CharsetCodePage{L"ascii", 20127},
    CharsetCodePage{L"utf-16", 1200},       CharsetCodePage{L"utf-16le", 1200},
    CharsetCodePage{L"utf-16be", 1201},     CharsetCodePage{L"ibm850", 850},
    CharsetCodePage{L"cp850", 850},         CharsetCodePage{L"ibm437", 437},
    CharsetCodePage{L"cp437", 437},         CharsetCodePage{L"koi8-r", 20866},
    CharsetCodePage{L"koi8-u", 21866},      CharsetCodePage{L"shift_jis", 932},
    CharsetCodePage{L"gb2312", 936},        CharsetCodePage{L"gbk", 936},
    CharsetCodePage{L"big5", 950},          CharsetCodePage{L"euc-kr", 949},
    CharsetCodePage{L"euc-jp", 20932},
};

}  // namespace

std::wstring CharsetParameter(const std::wstring& contentType) {
    // The media type comes first; parameters follow, each after a semicolon.
    size_t pos = contentType.find(L';');
    while (pos != std::wstring::npos && pos < contentType.size()) {
        ++pos;  // past ';'
        size_t equals = contentType.find(L'=', pos);
        size_t nextSemicolon = contentType.find(L';', pos);
        if (equals == std::wstring::npos) return L"";
        if (nextSemicolon != std::wstring::npos && nextSemicolon < equals) {
            pos = nextSemicolon;  // a parameter without value
            continue;
        }
        std::wstring name = platform::AsciiLowered(
            std::wstring(Trim(std::wstring_view(contentType).substr(pos, equals - pos))));
        pos = equals + 1;
        while (pos < contentType.size() && IsBlank(contentType[pos])) ++pos;
        std::wstring value = ReadValue(contentType, pos);
        if (name == L"charset") return value;
    }
    return L"";
}

bool MeansUtf8(const std::wstring& charset) {
    return charset.empty() || platform::AsciiLowered(charset) == L"utf-8";
}

unsigned CodePageForCharset(const std::wstring& charset) {
    const std::wstring lower = platform::AsciiLowered(charset);
    for (const auto& entry : kCharsets)
        if (entry.name == lower) return entry.codePage;
    return 0;
}

}  // namespace directory
