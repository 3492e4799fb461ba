// The one call of MultiByteToWideChar behind DecodeCodePage.
#include "directory/CodePageText.h"

#include <windows.h>

namespace directory {

std::optional<std::wstring> DecodeCodePage(std::string_view bytes, unsigned codePage) {
    // MultiByteToWideChar fails on a length of zero, so empty input is answered before it.
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    // With no output buffer this call only measures the text; the second must then write exactly
    // that many characters.
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length) != length)
        return std::nullopt;
    return text;
}

}  // namespace directory
