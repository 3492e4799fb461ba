// The Windows half of Crypt32: decrypted bytes become text through a Windows code page.
#include <windows.h>

#include "directory/Crypt32.h"
#include "platform/Failure.h"

namespace directory {

std::wstring BytesToText(const std::vector<uint8_t>& bytes, unsigned int codePage) {
    if (bytes.empty()) return std::wstring();
    const auto* source = reinterpret_cast<const char*>(bytes.data());
    const int sourceLength = static_cast<int>(bytes.size());
    // Default flags: unmapped bytes give the code page's default character, not an error.
    const int length = MultiByteToWideChar(codePage, 0, source, sourceLength, nullptr, 0);
    if (length <= 0) {
        throw platform::Failure(
            L"Aucun mappage pour le caract\u00e8re Unicode n'existe dans la page de code "
            L"multi-octet cible");
    }
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, source, sourceLength, text.data(), length);
    return text;
}

std::wstring DecryptString(const std::wstring& text, unsigned int codePage, uint32_t startKey,
                           uint32_t multiplier, uint32_t addend) {
    return BytesToText(DecryptBytes(text, startKey, multiplier, addend), codePage);
}

std::wstring DecryptAnsiString(const std::wstring& text, uint32_t startKey, uint32_t multiplier,
                               uint32_t addend) {
    // Asked once: every later decryption of this process uses the same encoding.
    static const UINT ansiCodePage = GetACP();
    return DecryptString(text, ansiCodePage, startKey, multiplier, addend);
}

}  // namespace directory
