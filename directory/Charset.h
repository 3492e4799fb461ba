// How a downloaded body becomes text: the charset named by "Content-Type" and the code page
// it stands for, plus the download's own failure texts. Pure C++, no Windows.
#pragma once

#include <string>

namespace directory {

// Redirects that one download follows before giving up.
inline constexpr unsigned kMaxRedirects = 5;

// The whole of one download (connection, headers and body) must arrive within this time: the
// connection and response time-outs of 60 seconds each bound every single wait, not the sum,
// so a server trickling its answer would otherwise keep the window waiting for ever.
inline constexpr unsigned kDownloadDeadlineMs = 120000;

// The "charset" parameter of a Content-Type value ("text/plain; charset=\"latin1\""): trimmed,
// quotes removed; empty when there is none.
std::wstring CharsetParameter(const std::wstring& contentType);

// True for no charset at all and for "utf-8" in any case: such bodies are decoded as UTF-8.
bool MeansUtf8(const std::wstring& charset);

// The Windows code page of a charset name (case ignored): 28591 for "latin1", 1252 for
// "windows-1252", 1200 for "utf-16"...; 0 when the name is not one we know.
unsigned CodePageForCharset(const std::wstring& charset);

// "Le serveur a répondu %d %s"; without a reason phrase the trailing blank is left out.
std::wstring StatusFailureMessage(unsigned code, const std::wstring& reason);
// "Nombre maximal de redirections (5) dépassé"
std::wstring TooManyRedirectsMessage();
// "Nom d'encodage non valide :", the message as it stands, without the name.
std::wstring InvalidCharsetMessage();
// The failure of a connection made through the user's proxy: names the proxy when it is known
// (`proxy` empty: the one Windows chose) and ends with the client's own text `reason`.
std::wstring ProxyFailureMessage(const std::wstring& proxy, const std::wstring& reason);

}  // namespace directory
