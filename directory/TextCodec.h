// Bytes to text and text to bytes: UTF-8, UTF-16, Windows-1252 and Base64, each with one rule for
// damaged input, used alike by the directory file, the download, signing and the directory tool.
// Pure C++, no Windows: the ANSI code page is handed in where bytes may be in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace directory {

// Turns bytes that are not UTF-8 into text: the system's ANSI code page on Windows
// (DecodeAnsi), Windows-1252 elsewhere (DecodeWindows1252).
using AnsiDecoder = std::wstring (*)(std::string_view bytes);

// ---- UTF-8 ----------------------------------------------------------------------------------
// Strict UTF-8: no overlong form, no surrogate, nothing above U+10FFFF, no truncated sequence.
// Characters above U+FFFF become surrogate pairs where wchar_t is 16 bits wide. Bytes that are
// not UTF-8 are no text in it (nullopt): they are taken to be in another encoding, never
// patched.
std::optional<std::wstring> DecodeUtf8(std::string_view bytes);
// How many of the bytes, from the first, are valid UTF-8 (all of them for valid UTF-8), with
// their text appended to `text` when one is given.
size_t Utf8ValidPrefix(std::string_view bytes, std::wstring* text = nullptr);
// The inverse of DecodeUtf8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(std::wstring_view text);

// ---- UTF-16 ---------------------------------------------------------------------------------
enum class ByteOrder { LittleEndian, BigEndian };

// The order that a byte-order mark at the start of `bytes` names; `otherwise` without one.
ByteOrder Utf16Order(std::string_view bytes, ByteOrder otherwise);

// Every 16-bit unit of `bytes` in `order`, a byte-order mark included (as U+FEFF). A surrogate
// without its partner and a lone last byte each become U+FFFD: the damage shows where the text
// is shown, and the text saved from there is the text shown. `replaced`, when given, receives
// how many U+FFFD stand for damage, for a caller that must refuse damaged text.
std::wstring DecodeUtf16(std::string_view bytes, ByteOrder order, size_t* replaced = nullptr);

// ---- Single-byte and unlabelled text ----------------------------------------------------------
// Windows-1252 as Windows converts it: the five bytes it leaves undefined (81, 8D, 8F, 90, 9D)
// become the control characters of the same value.
std::wstring DecodeWindows1252(std::string_view bytes);

enum class ByteOrderMark { Removed, Kept };

// Bytes that name no encoding of their own, such as a directory file or a download without a
// charset: a UTF-16 byte-order mark gives UTF-16 in its order; bytes that are valid UTF-8 (after
// a UTF-8 mark, if any) give UTF-8; anything else is decoded by `ansi`. The mark is removed, as
// the profile functions read a file, or kept as the text's first character, U+FEFF.
std::wstring DecodeUnlabelledText(std::string_view bytes, AnsiDecoder ansi, ByteOrderMark mark);

// ---- Base64 ---------------------------------------------------------------------------------
// Standard alphabet with padding.
std::string EncodeBase64(std::string_view bytes);
// nullopt for anything EncodeBase64 does not write (blanks, a wrong length, bits left over), so
// that one byte string has one text.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace directory
