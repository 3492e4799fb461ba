// The contrast of two colours, as the accessibility guidelines measure it.
#include "ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// One sRGB channel made linear.
double Linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LuminanceOf(uint32_t colour) {
    return RelativeLuminance(uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF),
                             uint8_t((colour >> 16) & 0xFF));
}

}  // namespace

double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue) {
    return 0.2126 * Linear(red) + 0.7152 * Linear(green) + 0.0722 * Linear(blue);
}

double ContrastRatio(uint32_t colourA, uint32_t colourB) {
    const double a = LuminanceOf(colourA), b = LuminanceOf(colourB);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace ui
