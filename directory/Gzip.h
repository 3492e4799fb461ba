// Inflation of a gzip-encoded download body, held to the download's size bound. Pure C++ over
// zlib, no Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "directory/DownloadLimits.h"  // kMaxBodyBytes, TooLargeMessage

namespace directory {

// Inflates a gzip body (several members are joined). Throws
// platform::Failure(DamagedGzipMessage()) on damaged or cut-off data and
// platform::Failure(TooLargeMessage()) past kMaxBodyBytes of output.
std::string InflateGzip(const std::string& compressed);

// Inflates one gzip member of at most maxBytes in a single pass, straight into a buffer of the
// size that its trailer records: no history window and no staging buffer, for data whose size is
// known to be small (the program's own pictures). Throws platform::Failure(DamagedGzipMessage())
// on damaged or cut-off data, on a recorded size above maxBytes and on one that the member does
// not give.
std::string InflateGzipMember(std::string_view compressed, size_t maxBytes);
// The same in two steps, for a caller that keeps the output elsewhere: the size that the
// member's trailer records (at most maxBytes), then the member inflated into output, which has
// room for size + 1 bytes (the one more shows a member that gives more than it records). Both
// throw as InflateGzipMember does.
size_t GzipMemberSize(std::string_view compressed, size_t maxBytes);
void InflateGzipMemberInto(std::string_view compressed, char* output, size_t size);

// "Impossible de décompresser la réponse du serveur"
std::wstring DamagedGzipMessage();

}  // namespace directory
