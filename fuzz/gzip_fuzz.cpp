// Gzip inflation of a download body: any bytes either inflate or fail with one of its two
// messages, and any text compressed by zlib (as one or two members) inflates back to itself.
// The same for the one-pass inflation of a single member: any bytes inflate within its bound or
// fail as damaged, and one member inflates back to itself.
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "directory/Gzip.h"
#include "platform/Failure.h"

namespace {

// A gzip member as zlib writes it, with the level, window and memory the first byte chooses.
std::string Compress(const std::string& data, uint8_t choice) {
    z_stream stream{};
    const int level = choice % 10;
    const int windowBits = 9 + choice / 10 % 7;
    const int memLevel = 1 + choice / 70 % 9;
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + windowBits, memLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        std::abort();
    std::string out;
    unsigned char chunk[4096];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = deflate(&stream, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END) std::abort();
        out.append(reinterpret_cast<char*>(chunk), sizeof chunk - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::string inflated = directory::InflateGzip(bytes);
        if (inflated.size() > directory::kMaxBodyBytes) std::abort();
    } catch (const platform::Failure& failure) {
        if (failure.Message() != directory::DamagedGzipMessage() &&
            failure.Message() != directory::TooLargeMessage())
            std::abort();
    }

    constexpr size_t kMemberBound = 1 << 16;
    try {
        if (directory::InflateGzipMember(bytes, kMemberBound).size() > kMemberBound) std::abort();
    } catch (const platform::Failure& failure) {
        if (failure.Message() != directory::DamagedGzipMessage()) std::abort();
    }

    const uint8_t choice = size == 0 ? 6 : data[0];
    const std::string member = Compress(bytes, choice);
    if (directory::InflateGzip(member) != bytes) std::abort();
    if (directory::InflateGzipMember(member, size) != bytes) std::abort();
    const size_t half = size / 2;
    const std::string twoMembers =
        Compress(bytes.substr(0, half), choice) + Compress(bytes.substr(half), choice / 3);
    if (directory::InflateGzip(twoMembers) != bytes) std::abort();
    return 0;
}
