// Pixel formats and the conversion of colours into them.
#include "PixelFormat.h"

#include "Wire.h"

namespace rfb {
namespace {

uint32_t Scaled(uint32_t component, uint32_t fromMax, uint32_t toMax) {
    if (fromMax == 0) return 0;
    return (component * toMax + fromMax / 2) / fromMax;
}

}  // namespace

std::string EncodePixelFormat(const PixelFormat& f) {
    std::string out;
    out += char(f.bitsPerPixel);
    out += char(f.depth);
    out += char(f.bigEndian ? 1 : 0);
    out += char(f.trueColour ? 1 : 0);
    wire::Put16(out, f.redMax);
    wire::Put16(out, f.greenMax);
    wire::Put16(out, f.blueMax);
    out += char(f.redShift);
    out += char(f.greenShift);
    out += char(f.blueShift);
    out.append(3, '\0');
    return out;
}

PixelFormat DecodePixelFormat(const uint8_t* b) {
    PixelFormat f;
    f.bitsPerPixel = b[0];
    f.depth = b[1];
    f.bigEndian = b[2] != 0;
    f.trueColour = b[3] != 0;
    f.redMax = wire::Read16(b + 4);
    f.greenMax = wire::Read16(b + 6);
    f.blueMax = wire::Read16(b + 8);
    f.redShift = b[10];
    f.greenShift = b[11];
    f.blueShift = b[12];
    return f;
}

bool CanServe(const PixelFormat& f) {
    if (f.bitsPerPixel != 8 && f.bitsPerPixel != 16 && f.bitsPerPixel != 32) return false;
    return f.trueColour && f.redShift < f.bitsPerPixel && f.greenShift < f.bitsPerPixel &&
           f.blueShift < f.bitsPerPixel;
}

void AppendPixel(std::string& out, uint32_t rgb, const PixelFormat& f) {
    // Shifted in 64 bits: a maximum wider than the pixel spills over and is cut off below.
    const uint64_t value = uint64_t(Scaled((rgb >> 16) & 0xFF, 255, f.redMax)) << f.redShift |
                           uint64_t(Scaled((rgb >> 8) & 0xFF, 255, f.greenMax)) << f.greenShift |
                           uint64_t(Scaled(rgb & 0xFF, 255, f.blueMax)) << f.blueShift;
    const int bytes = f.bitsPerPixel / 8;
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (f.bigEndian ? bytes - 1 - i : i);
        out += char(value >> shift);
    }
}

uint32_t ColourOf(uint32_t value, const PixelFormat& f) {
    auto component = [&](uint16_t max, uint8_t shift) {
        return Scaled((value >> shift) & max, max, 255) & 0xFF;
    };
    return component(f.redMax, f.redShift) << 16 | component(f.greenMax, f.greenShift) << 8 |
           component(f.blueMax, f.blueShift);
}

}  // namespace rfb
