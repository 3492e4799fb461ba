// Inflation of a gzip-encoded download body, and the size bound every body is held to. Pure
// C++ over zlib, no Windows.
#pragma once

#include <cstddef>
#include <string>

namespace directory {

// A directory is well under a megabyte; this bound keeps a runaway answer (or a gzip bomb)
// from exhausting memory, and fails it like any other bad answer.
inline constexpr size_t kMaxBodyBytes = 64u * 1024 * 1024;

// Inflates a gzip body (several members are joined). Throws
// platform::Failure(DamagedGzipMessage()) on damaged or cut-off data and
// platform::Failure(TooLargeMessage()) past kMaxBodyBytes of output.
std::string InflateGzip(const std::string& compressed);

// "Impossible de décompresser la réponse du serveur"
std::wstring DamagedGzipMessage();
// "La réponse du serveur est trop volumineuse"
std::wstring TooLargeMessage();

}  // namespace directory
