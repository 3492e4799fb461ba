// The directory download over WinHTTP: one GET, the whole body turned into text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "directory/Gzip.h"  // InflateGzip, the step before decoding

namespace directory {
// Looks at the body of a download, inflated but not yet decoded, before it becomes text; throws
// Failure to refuse it.
using BodyCheck = std::function<void(const std::string& body)>;

// Downloads `url` with a session of its own and returns the body as text: gzip inflated,
// decoded by the Content-Type charset as DecodeBody does, a byte-order mark kept as the first
// character. Redirects are followed up to kMaxRedirects; the certificate is checked by
// Windows' rules; the proxy is the user's, as their Windows programs find it (Internet
// Options: a named proxy with its bypass list, a configuration script or detection), direct
// when none is set. Throws Failure with the user-facing message on any network, proxy, TLS or
// certificate failure, a status other than 2xx, or an unknown charset, and passes on what
// `check` throws.
// The calling thread waits, taking no messages, until the answer has arrived whole or
// `deadlineMs` have passed; then the transfer is closed and it fails as a time-out.
std::wstring DownloadText(const std::wstring& url, uint32_t deadlineMs,
                          const BodyCheck& check = {});
// The same with the program's deadline: kDownloadDeadlineMs (a test build may set a shorter one).
std::wstring DownloadText(const std::wstring& url, const BodyCheck& check = {});

// The steps of DownloadText after the transfer, usable on their own.
// Decodes `bytes` in the named charset; throws Failure(InvalidCharsetMessage()) for a name
// Windows cannot decode. Without a charset, or with "utf-8", the bytes are read as the
// directory file is (DecodeUnlabelledText: a UTF-16 mark, else UTF-8, else the ANSI code page),
// the mark kept. UTF-16 follows its mark and shows damage as U+FFFD (TextCodec.h).
std::wstring DecodeBody(const std::string& bytes, const std::wstring& charset);

// The text Windows gives for a WinHTTP or system error code, without trailing line breaks;
// "Erreur WinHTTP %u" when it has none.
std::wstring WinHttpErrorText(unsigned long error);

}  // namespace directory
