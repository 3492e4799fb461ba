// The directory download over WinHTTP: one GET, the whole body turned into text.
#pragma once

#include <string>

#include "directory/Gzip.h"  // InflateGzip, the step before decoding

// Downloads `url` with a session of its own and returns the body as text: gzip inflated,
// decoded by the Content-Type charset (UTF-8 by default), a byte-order mark kept as the first
// character. Redirects are followed up to kMaxRedirects; the certificate is checked by
// Windows' rules. Throws Failure with the user-facing message on any network, TLS or
// certificate failure, a status other than 2xx, or an unknown charset.
std::wstring DownloadText(const std::wstring& url);

// The steps of DownloadText after the transfer, usable on their own.
// Decodes `bytes` in the named charset (MeansUtf8 names decode as UTF-8); throws
// Failure(InvalidCharsetMessage()) for a name Windows cannot decode.
std::wstring DecodeBody(const std::string& bytes, const std::wstring& charset);

// The text Windows gives for a WinHTTP or system error code, without trailing line breaks;
// "Erreur WinHTTP %u" when it has none.
std::wstring WinHttpErrorText(unsigned long error);
