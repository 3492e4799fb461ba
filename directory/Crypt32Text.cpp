// The Windows half of Crypt32: decrypted bytes become text through a Windows code page
// (CodePageText.h).
#include <windows.h>

#include "directory/CodePageText.h"
#include "directory/Crypt32.h"
#include "platform/Failure.h"

namespace directory {

std::wstring BytesToText(const std::vector<uint8_t>& bytes, unsigned int codePage) {
    // Bytes that the code page does not map give its default character, without error.
    const std::optional<std::wstring> text = DecodeCodePage(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), codePage);
    if (!text) {
        throw platform::Failure(
            L"Aucun mappage pour le caract\u00e8re Unicode n'existe dans la page de code "
            L"multi-octet cible");
    }
    return *text;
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
