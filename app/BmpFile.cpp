// BMP layout: a 14-byte file header ("BM", size, offset of the pixels), a BITMAPINFOHEADER of at
// least 40 bytes, the colour table of a picture of up to 8 bits per pixel, then the pixels,
// bottom row first unless the height is negative.
#include "app/BmpFile.h"

#include <cstdint>
#include <cstdlib>

namespace bmp_file {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kUncompressed = 0;  // BI_RGB
// Far above any picture of the program: keeps the size arithmetic clear of overflow.
constexpr int kMaxSide = 4096;

uint32_t U32(std::string_view d, size_t at) {
    return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 |
           uint32_t(uint8_t(d[at + 2])) << 16 | uint32_t(uint8_t(d[at + 3])) << 24;
}

uint16_t U16(std::string_view d, size_t at) {
    return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

}  // namespace

std::optional<Layout> Read(std::string_view file) {
    if (file.size() < kFileHeaderBytes + kInfoHeaderBytes || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    Layout layout;
    layout.infoOffset = kFileHeaderBytes;
    const uint32_t infoBytes = U32(file, 14);
    layout.width = int32_t(U32(file, 18));
    layout.height = int32_t(U32(file, 22));
    const uint16_t planes = U16(file, 26);
    layout.bitsPerPixel = U16(file, 28);
    const uint32_t compression = U32(file, 30);
    const int bits = layout.bitsPerPixel;
    if (infoBytes < kInfoHeaderBytes || infoBytes > file.size() - kFileHeaderBytes || planes != 1 ||
        compression != kUncompressed || (bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return std::nullopt;
    layout.colourOffset = kFileHeaderBytes + infoBytes;
    if (bits <= 8) {
        // biClrUsed: the entries the table has, all that the bits can index when 0.
        const uint32_t used = U32(file, 46);
        const uint32_t most = uint32_t(1) << bits;
        if (used > most) return std::nullopt;
        layout.colours = used ? used : most;
    }
    const int rows = std::abs(layout.height);
    if (layout.width <= 0 || layout.width > kMaxSide || rows == 0 || rows > kMaxSide)
        return std::nullopt;
    const size_t stride = ((size_t(layout.width) * bits + 7) / 8 + 3) & ~size_t(3);
    layout.pixelBytes = stride * size_t(rows);
    layout.pixelOffset = U32(file, 10);
    if (layout.pixelOffset < layout.colourOffset + 4 * layout.colours ||
        layout.pixelOffset > file.size() || file.size() - layout.pixelOffset < layout.pixelBytes)
        return std::nullopt;
    return layout;
}

}  // namespace bmp_file
