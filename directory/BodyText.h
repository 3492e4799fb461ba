// How a downloaded body becomes the text of the log pane: inflated when it came compressed,
// looked at by the caller's check, then decoded by the charset that its Content-Type names.
// Uses no WinHTTP: the download hands over the bytes and the two header values.
#pragma once

#include <functional>
#include <string>

namespace directory {

// Looks at the body of a download, inflated but not yet decoded, before it becomes text; throws
// Failure to refuse it.
using BodyCheck = std::function<void(const std::string& body)>;

// True for the content encodings "gzip" and "x-gzip", in any case, blanks around ignored.
bool IsGzip(std::wstring encoding);

// Decodes `bytes` in the named charset; throws Failure(InvalidCharsetMessage()) for a name
// Windows cannot decode. Without a charset, or with "utf-8", the bytes are read as the
// directory file is (DecodeUnlabelledText: a UTF-16 mark, else UTF-8, else the ANSI code page),
// the mark kept. UTF-16 follows its mark and shows damage as U+FFFD (TextCodec.h).
std::wstring DecodeBody(const std::string& bytes, const std::wstring& charset);

// The whole way from body to text: inflated when `contentEncoding` is gzip (InflateGzip's
// failures), `check`ed when given, decoded by the charset of `contentType` (DecodeBody).
std::wstring BodyText(std::string body, const std::wstring& contentEncoding,
                      const std::wstring& contentType, const BodyCheck& check);

}  // namespace directory
