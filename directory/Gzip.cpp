// Gzip inflation for the directory download: WinHTTP under Wine (and before Windows 8.1) hands
// the body over still compressed.
#include "directory/Gzip.h"

#include <zlib.h>

#include <memory>

#include "platform/Failure.h"

namespace directory {

std::wstring DamagedGzipMessage() {
    return L"Impossible de d\u00e9compresser la r\u00e9ponse du serveur";
}

std::string InflateGzip(const std::string& compressed) {
    // Without this, zlib would find no input and report Z_BUF_ERROR, and an empty body would be
    // refused as cut off.
    if (compressed.empty()) return {};
    z_stream stream{};
    // 16 added to MAX_WBITS (15) makes zlib accept only a gzip header and allows the largest
    // window, 32 KiB.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw platform::Failure(DamagedGzipMessage());
    // Declared once initialisation has succeeded, so that every return and throw below frees
    // zlib's state.
    std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&stream, &inflateEnd);

    std::string output;
    unsigned char chunk[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    for (;;) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw platform::Failure(DamagedGzipMessage());
        output.append(reinterpret_cast<char*>(chunk), sizeof chunk - stream.avail_out);
        // Checked after each chunk, so a small body that inflates enormously is stopped at most 64
        // KiB past the bound.
        if (output.size() > kMaxBodyBytes) throw platform::Failure(TooLargeMessage());
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) return output;
            // The reset keeps next_in and avail_in, so the next turn reads on right after the
            // finished member.
            inflateReset(&stream);  // another gzip member follows
        } else if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            throw platform::Failure(DamagedGzipMessage());  // cut off
        }
    }
}

size_t GzipMemberSize(std::string_view compressed, size_t maxBytes) {
    // The trailer's last four bytes: the inflated size, modulo 2^32, least significant first.
    if (compressed.size() < 18) throw platform::Failure(DamagedGzipMessage());
    const auto* end = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size());
    const size_t size =
        size_t(end[-4]) | size_t(end[-3]) << 8 | size_t(end[-2]) << 16 | size_t(end[-1]) << 24;
    if (size > maxBytes) throw platform::Failure(DamagedGzipMessage());
    return size;
}

void InflateGzipMemberInto(std::string_view compressed, char* output, size_t size) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw platform::Failure(DamagedGzipMessage());
    std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&stream, &inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(size + 1);
    // Z_FINISH with room for all of it: zlib inflates without a window of its own.
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.avail_in != 0 ||
        stream.total_out != size)
        throw platform::Failure(DamagedGzipMessage());
}

std::string InflateGzipMember(std::string_view compressed, size_t maxBytes) {
    const size_t size = GzipMemberSize(compressed, maxBytes);
    // One more byte than recorded, so that a member that gives more does not end in Z_STREAM_END.
    std::string output(size + 1, '\0');
    InflateGzipMemberInto(compressed, output.data(), size);
    output.resize(size);
    return output;
}

}  // namespace directory
