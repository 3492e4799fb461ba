// Address scrambling: byte i of the plain data is pair i XOR bits 8-15 of a running key that
// the scrambled values (not the plain bytes) feed, with all arithmetic modulo 2^32.
#include "directory/Crypt32.h"

#include "platform/Failure.h"

namespace directory {

namespace {

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

uint8_t KeyMask(uint32_t key) { return static_cast<uint8_t>((key >> 8) & 0xFF); }

uint32_t NextKey(uint32_t key, uint8_t scrambled, uint32_t multiplier, uint32_t addend) {
    return (key + scrambled) * multiplier + addend;  // unsigned: wraps modulo 2^32
}

}  // namespace

std::vector<uint8_t> DecryptBytes(const std::wstring& text, uint32_t startKey, uint32_t multiplier,
                                  uint32_t addend) {
    const size_t count = text.size() / 2;
    std::vector<uint8_t> bytes(count);
    uint32_t key = startKey;
    for (size_t i = 0; i < count; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // The message names the pair as the integer conversion of "$" + pair saw it.
            throw platform::Failure(platform::NotAnIntegerError(L"$" + text.substr(2 * i, 2)));
        }
        const auto value = static_cast<uint8_t>(high * 16 + low);
        bytes[i] = value ^ KeyMask(key);
        key = NextKey(key, value, multiplier, addend);
    }
    return bytes;
}

std::wstring EncryptBytes(const std::vector<uint8_t>& bytes, uint32_t startKey, uint32_t multiplier,
                          uint32_t addend) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(bytes.size() * 2);
    uint32_t key = startKey;
    for (uint8_t plain : bytes) {
        const auto value = static_cast<uint8_t>(plain ^ KeyMask(key));
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0F];
        key = NextKey(key, value, multiplier, addend);
    }
    return text;
}

}  // namespace directory
