// What the user reads when a download fails on the way: the text of an error code that WinHTTP
// or the system reported while the download was made.
#pragma once

#include <string>

namespace directory {

// The text Windows gives for an error code of a download, WinHTTP's own or the system's (a
// worker thread that could not start), without trailing line breaks; "Erreur WinHTTP %u",
// followed by a short French reason for the usual ones, where Windows has none (Wine).
std::wstring DownloadErrorText(unsigned long error);

// Throws Failure for the calling thread's last error: too many redirects as
// TooManyRedirectsMessage, anything else as DownloadErrorText.
[[noreturn]] void ThrowLastDownloadError();

// ThrowLastDownloadError unless `succeeded`.
inline void ThrowIfFailed(bool succeeded) {
    if (!succeeded) ThrowLastDownloadError();
}

}  // namespace directory
