// Turning a fuzzer's bytes into the program's wide text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Byte values as characters (Latin-1), the way decrypted address bytes usually arrive.
inline std::wstring Latin1(const uint8_t* data, size_t size) {
    return std::wstring(data, data + size);
}

// Little-endian 16-bit units, so that any UTF-16 text (surrogates included) can be reached.
inline std::wstring Utf16(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    return text;
}

// A first byte with its low bit set reads the rest as UTF-16, otherwise as Latin-1: one target
// reaches both the common and the exotic characters.
inline std::wstring AnyText(const uint8_t* data, size_t size) {
    if (size == 0) return L"";
    return (data[0] & 1) ? Utf16(data + 1, size - 1) : Latin1(data + 1, size - 1);
}

}  // namespace fuzz
