// The unit Crypt32: turns a technician's scrambled address (hexadecimal digit pairs) back into
// the plain address, and the inverse scrambling used by the directory tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace directory {

// One byte per digit pair; an odd last character is never examined. Throws Failure
// "'$XY' n'est pas une valeur entière correcte" at the first pair that is not two hex digits.
std::vector<uint8_t> DecryptBytes(const std::wstring& text, uint32_t startKey, uint32_t multiplier,
                                  uint32_t addend);

// The inverse of DecryptBytes, in upper-case hexadecimal: DecryptBytes(EncryptBytes(b)) == b.
std::wstring EncryptBytes(const std::vector<uint8_t>& bytes, uint32_t startKey, uint32_t multiplier,
                          uint32_t addend);

// Windows layer (Crypt32Text.cpp): decoding with a Windows code page.
// Empty bytes give empty text; bytes that the code page turns into no character at all throw
// Failure "Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet
// cible".
std::wstring BytesToText(const std::vector<uint8_t>& bytes, unsigned int codePage);
std::wstring DecryptString(const std::wstring& text, unsigned int codePage, uint32_t startKey,
                           uint32_t multiplier, uint32_t addend);
// DecryptString with the ANSI code page that GetACP reported at the first call.
std::wstring DecryptAnsiString(const std::wstring& text, uint32_t startKey, uint32_t multiplier,
                               uint32_t addend);

}  // namespace directory
