// The layout of a BMP file held in memory, as the program's pictures are stored: where its
// header and its pixels lie, checked against the file's length. Plain C++, no Windows.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bmp_file {

struct Layout {
    size_t infoOffset = 0;    // the BITMAPINFOHEADER
    size_t colourOffset = 0;  // the colour table, just after that header
    size_t colours = 0;       // its entries of four bytes; none above 8 bits per pixel
    size_t pixelOffset = 0;   // the first row of pixels
    size_t pixelBytes = 0;    // all rows, each padded to four bytes
    int width = 0;
    int height = 0;  // rows; negative in the file for a top-down picture
    int bitsPerPixel = 0;
};

// The layout of FILE when it is a whole uncompressed BMP whose colour table and pixels lie inside
// it: 4 or 8 bits per pixel, each an index into the table, or 24 or 32 bits of colour, which
// need none (a table given there is skipped); nothing otherwise.
std::optional<Layout> Read(std::string_view file);

}  // namespace bmp_file
