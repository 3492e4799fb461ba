// Inflation of a gzip-encoded download body, held to the download's size bound. Pure C++ over
// zlib, no Windows.
#pragma once

#include <cstddef>
#include <string>

#include "directory/DownloadLimits.h"  // kMaxBodyBytes, TooLargeMessage

namespace directory {

// Inflates a gzip body (several members are joined). Throws
// platform::Failure(DamagedGzipMessage()) on damaged or cut-off data and
// platform::Failure(TooLargeMessage()) past kMaxBodyBytes of output.
std::string InflateGzip(const std::string& compressed);

// "Impossible de décompresser la réponse du serveur"
std::wstring DamagedGzipMessage();

}  // namespace directory
