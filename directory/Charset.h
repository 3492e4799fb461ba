// How a downloaded body becomes text: the charset named by "Content-Type" and the code page
// it stands for. Pure C++, no Windows.
#pragma once

#include <string>

namespace directory {

// The "charset" parameter of a Content-Type value ("text/plain; charset=\"latin1\""): trimmed,
// quotes removed; empty when there is none.
std::wstring CharsetParameter(const std::wstring& contentType);

// True for no charset at all and for "utf-8" in any case: such bodies are read as text that
// names no encoding of its own (DecodeUnlabelledText), UTF-8 when they are UTF-8.
bool MeansUtf8(const std::wstring& charset);

// The Windows code page of a charset name (case ignored): 28591 for "latin1", 1252 for
// "windows-1252", 1200 for "utf-16"...; 0 when the name is not one we know.
unsigned CodePageForCharset(const std::wstring& charset);

}  // namespace directory
