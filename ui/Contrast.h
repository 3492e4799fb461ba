// How readable a colour is on another: the relative luminance and contrast ratio of the Web
// Content Accessibility Guidelines, over plain red, green and blue bytes so that it is tested
// without Windows. Text wants at least MinimumTextContrast against its background.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr double MinimumTextContrast = 4.5;

// 0 for black to 1 for white, from sRGB bytes.
double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue);

// (lighter + 0.05) / (darker + 0.05) of two colours given as COLORREF values (0x00BBGGRR):
// 1 for equal colours, 21 for black on white; the order does not matter.
double ContrastRatio(uint32_t colourA, uint32_t colourB);

}  // namespace ui
