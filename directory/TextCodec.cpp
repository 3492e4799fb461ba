// The text codec: one decoder per encoding, one rule for each kind of damage.
#include "directory/TextCodec.h"

#include <array>
#include <cstdint>

namespace directory {

namespace {

// Expects a code point that is no surrogate and at most U+10FFFF; the callers check or replace
// such values first. With a 16-bit wchar_t, U+1F600 leaves 0xF600 after the subtraction: its top
// ten bits give 0xD83D, its low ten bits 0xDE00. A wider wchar_t takes the value whole.
void AppendCodePoint(std::wstring& text, char32_t c) {
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        text += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        text += static_cast<wchar_t>(c);
    }
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The padding sign '=' has no value either, so DecodeBase64 refuses one that stands anywhere but
// at the end of the last group.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// Stops at the first sequence that breaks a rule and returns the index of its lead byte. Text
// appended up to there stays in `text`, so a caller that wants all or nothing compares the result
// with the size, as DecodeUtf8 does.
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
        // The lowest value that needs this many bytes. The lead byte alone does not exclude every
        // overlong form: E0 9F BF passes the lead test but gives 0x7FF, below 0x800.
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
        // Must come before the loop below, which reads `length` bytes from `i` without a bound of
        // its own.
        if (bytes.size() - i < length) break;
        size_t k = 1;
        for (; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) break;
            c = (c << 6) | (next & 0x3F);
        }
        // A short `k` means that a continuation byte was wrong. The range tests catch what
        // well-formed bytes can still spell: ED A0 80 gives the surrogate 0xD800, F4 90 80 80
        // gives 0x110000.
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
        if (IsHighSurrogate(c) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
            // The increment of `i` consumes the low surrogate, which would otherwise be encoded
            // again as U+FFFD. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Pairs are
            // joined even where wchar_t is 32 bits wide.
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

// Only looks at the mark; a caller that does not want U+FEFF in its text cuts the two bytes off
// itself.
ByteOrder Utf16Order(std::string_view bytes, ByteOrder otherwise) {
    if (bytes.starts_with("\xFF\xFE")) return ByteOrder::LittleEndian;
    if (bytes.starts_with("\xFE\xFF")) return ByteOrder::BigEndian;
    return otherwise;
}

std::wstring DecodeUtf16(std::string_view bytes, ByteOrder order, size_t* replaced) {
    const auto unit = [&](size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return order == ByteOrder::BigEndian ? (first << 8) | second : (second << 8) | first;
    };
    // Rounded down to an even count, 5 bytes to 4, so that `unit` never reads past the end.
    const size_t whole = bytes.size() / 2 * 2;
    size_t damaged = 0;
    std::wstring text;
    text.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i < whole; i += 2) {
        char32_t c = unit(i);
        // When the partner is missing, only this unit is replaced; the next one is read afresh and
        // may start a valid pair.
        if (IsHighSurrogate(c) && i + 2 < whole && IsLowSurrogate(unit(i + 2))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = 0xFFFD;
            ++damaged;
        }
        AppendCodePoint(text, c);
    }
    if (whole < bytes.size()) {
        text += L'\uFFFD';  // half a unit: a file cut short
        ++damaged;
    }
    // Set, not added to, and zero for undamaged text. A U+FFFD that the input itself holds is not
    // counted.
    if (replaced) *replaced = damaged;
    return text;
}

std::wstring DecodeWindows1252(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and miss the table's range.
        const auto b = static_cast<unsigned char>(byte);
        text += static_cast<wchar_t>(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
    }
    return text;
}

std::wstring DecodeUnlabelledText(std::string_view bytes, AnsiDecoder ansi, ByteOrderMark mark) {
    const std::wstring markText = mark == ByteOrderMark::Kept ? L"\uFEFF" : L"";
    // Tested before UTF-8, which can lose nothing by it: FE and FF occur in no valid UTF-8.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return markText + DecodeUtf16(bytes.substr(2), Utf16Order(bytes, ByteOrder::LittleEndian));
    std::wstring text;
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
        text = markText;
    }
    // Bytes that are not UTF-8, after a UTF-8 mark too, cannot be told apart from an older file
    // in the ANSI code page: they are read so, never patched with U+FFFD.
    if (auto utf8 = DecodeUtf8(bytes)) return text + *utf8;
    return text + ansi(bytes);
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    // Each started group of three bytes takes four characters: 64 bytes give 88.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // The first byte goes to the top of 24 bits and missing bytes stay zero. The single byte
        // 0x4D makes 0x4D0000, whose first two digits are 19 and 16: "TQ==".
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kBase64Digits[group >> 18 & 63];
        text += kBase64Digits[group >> 12 & 63];
        text += left > 1 ? kBase64Digits[group >> 6 & 63] : '=';
        text += left > 2 ? kBase64Digits[group & 63] : '=';
    }
    return text;
}

// An empty text is valid and gives an empty string, not nullopt.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // The count does not tell where the sign stood: "TQ=A" also counts one.
        if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" and the like
        uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const int value = Base64Value(text[i + k]);
            if (value < 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        // Moves the digits to where EncodeBase64 had them: "TQ==" reads as 0x4D0 and becomes
        // 0x4D0000. "TR==" would become 0x4D1000 and is refused below for its leftover bit.
        group <<= 6 * padding;
        bytes += static_cast<char>(group >> 16 & 255);
        if (padding < 2) bytes += static_cast<char>(group >> 8 & 255);
        if (padding < 1) bytes += static_cast<char>(group & 255);
        // Bits below the last byte must be zero: one text per byte string.
        if ((padding == 1 && (group & 255) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return std::nullopt;
    }
    return bytes;
}

}  // namespace directory
