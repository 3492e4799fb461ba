// The bounds that one directory download is held to, and the texts of its failures. Pure C++,
// no Windows.
#pragma once

#include <cstddef>
#include <string>

namespace directory {

// Redirects that one download follows before giving up.
inline constexpr unsigned kMaxRedirects = 5;

// The whole of one download (connection, headers and body) must arrive within this time: the
// connection and response time-outs of 60 seconds each bound every single wait, not the sum,
// so a server trickling its answer would otherwise keep the window waiting for ever.
inline constexpr unsigned kDownloadDeadlineMs = 120000;

// A directory is well under a megabyte; this bound keeps a runaway answer (or a gzip bomb)
// from exhausting memory, and fails it like any other bad answer.
inline constexpr size_t kMaxBodyBytes = 64u * 1024 * 1024;

// "Le serveur a répondu %d %s"; without a reason phrase the trailing blank is left out.
std::wstring StatusFailureMessage(unsigned code, const std::wstring& reason);
// "Nombre maximal de redirections (5) dépassé"
std::wstring TooManyRedirectsMessage();
// "La réponse du serveur est trop volumineuse"
std::wstring TooLargeMessage();
// "Nom d'encodage non valide :", the message as it stands, without the name.
std::wstring InvalidCharsetMessage();
// The failure of a connection made through the user's proxy: names the proxy when it is known
// (`proxy` empty: the one Windows chose) and ends with the client's own text `reason`.
std::wstring ProxyFailureMessage(const std::wstring& proxy, const std::wstring& reason);

}  // namespace directory
