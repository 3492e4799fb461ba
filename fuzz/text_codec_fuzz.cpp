// The text codec from any bytes: every decoder's text survives the trip through UTF-8 (the text
// shown is the text saved), sound UTF-16 re-encodes to its very bytes, damage is counted exactly
// where U+FFFD stands for it, and Base64 has one text per byte string.
#include <cstdlib>
#include <string>
#include <string_view>

#include "directory/TextCodec.h"

namespace {

using namespace directory;

// UTF-16 of a text, for the round trip; code points above U+FFFF where wchar_t holds them.
std::string Utf16Bytes(const std::wstring& text, ByteOrder order) {
    std::string bytes;
    const auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += order == ByteOrder::BigEndian ? high : low;
        bytes += order == ByteOrder::BigEndian ? low : high;
    };
    for (wchar_t c : text) {
        const auto value = static_cast<char32_t>(c);
        if (value >= 0x10000) {
            put(0xD800 + ((value - 0x10000) >> 10));
            put(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            put(value);
        }
    }
    return bytes;
}

void SurvivesUtf8(const std::wstring& text) {
    if (DecodeUtf8(EncodeUtf8(text)) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // UTF-8: strict, so valid bytes re-encode to themselves.
    const auto utf8 = DecodeUtf8(bytes);
    if (utf8.has_value() != (Utf8ValidPrefix(bytes) == size)) std::abort();
    if (utf8 && EncodeUtf8(*utf8) != bytes) std::abort();

    // UTF-16 in both orders.
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        size_t replaced = 0;
        const std::wstring text = DecodeUtf16(bytes, order, &replaced);
        SurvivesUtf8(text);
        if (replaced == 0 && Utf16Bytes(text, order) != bytes) std::abort();
        size_t marks = 0;
        for (wchar_t c : text) marks += c == L'\uFFFD';
        if (replaced > marks || (size % 2 != 0 && replaced == 0)) std::abort();
    }

    // Windows-1252: one character per byte, never a surrogate.
    const std::wstring ansi = DecodeWindows1252(bytes);
    if (ansi.size() != size) std::abort();
    SurvivesUtf8(ansi);

    // Unlabelled text: kept and removed marks differ by the one U+FEFF in front.
    const std::wstring removed =
        DecodeUnlabelledText(bytes, DecodeWindows1252, ByteOrderMark::Removed);
    const std::wstring kept = DecodeUnlabelledText(bytes, DecodeWindows1252, ByteOrderMark::Kept);
    SurvivesUtf8(kept);
    const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                        bytes.starts_with("\xFE\xFF");
    if (kept != (marked ? L"\uFEFF" : L"") + removed) std::abort();

    // Base64 both ways.
    if (DecodeBase64(EncodeBase64(bytes)) != std::string(bytes)) std::abort();
    if (const auto decoded = DecodeBase64(bytes); decoded && EncodeBase64(*decoded) != bytes)
        std::abort();
    return 0;
}
