// The layout of a BMP file held in memory, as the program's pictures are stored: where its
// header and its pixels lie, checked against the file's length. Plain C++, no Windows.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bmp_file {

struct Layout {
    size_t infoOffset = 0;   // the BITMAPINFOHEADER, followed by the colour table if any
    size_t pixelOffset = 0;  // the first row of pixels
    size_t pixelBytes = 0;   // all rows, each padded to four bytes
    int width = 0;
    int height = 0;  // rows; negative in the file for a top-down picture
    int bitsPerPixel = 0;
};

// The layout of FILE when it is a whole uncompressed BMP of 24 or 32 bits per pixel whose pixels
// lie inside it; nothing otherwise.
std::optional<Layout> Read(std::string_view file);

}  // namespace bmp_file
