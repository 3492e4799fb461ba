// Bytes in a Windows code page to text: the half of the text codec (TextCodec.h) that needs
// Windows, for the code pages that only Windows knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace directory {

// `bytes` in the Windows code page `codePage`. Bytes that the code page does not map become its
// default character, as Windows converts by default: the damage shows where the text is shown,
// never as a failure. Nothing when Windows cannot convert with that code page at all; the
// caller says what that means to the user. No bytes give no text.
std::optional<std::wstring> DecodeCodePage(std::string_view bytes, unsigned codePage);

}  // namespace directory
