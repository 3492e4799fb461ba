// Pixels on the wire: the PIXEL_FORMAT of RFB (true colour only) and a picture of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rfb {

// A picture, row by row from the top, each pixel 0x00RRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct PixelFormat {
    uint8_t bitsPerPixel = 32;
    uint8_t depth = 24;
    bool bigEndian = false;
    bool trueColour = true;
    uint16_t redMax = 255, greenMax = 255, blueMax = 255;
    uint8_t redShift = 16, greenShift = 8, blueShift = 0;
    bool operator==(const PixelFormat&) const = default;
};

inline constexpr size_t kPixelFormatSize = 16;

// The 16 bytes of PIXEL_FORMAT, and back (from at least 16 bytes).
std::string EncodePixelFormat(const PixelFormat& format);
PixelFormat DecodePixelFormat(const uint8_t* bytes);

// Whether pixels can be sent in this format: 8, 16 or 32 bits a pixel, true colour, and every
// shift inside the pixel.
bool CanServe(const PixelFormat& format);

// Appends one 0x00RRGGBB colour in `format`: each component scaled to its maximum and shifted,
// then the pixel's bytes in the format's order.
void AppendPixel(std::string& out, uint32_t rgb, const PixelFormat& format);

// The colour of a pixel value in `format`, each component scaled back to 0..255.
uint32_t ColourOf(uint32_t value, const PixelFormat& format);

}  // namespace rfb
