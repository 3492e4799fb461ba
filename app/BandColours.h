// The top band's colours: the dark grey it is painted in and the colour of the words on it
// (the client code, the session's state and the clock), as COLORREF values (0x00BBGGRR), kept
// apart so that their contrast is checked without Windows. A high-contrast theme replaces both
// with the system's pair.
#pragma once

#include <cstdint>

namespace band_colours {

inline constexpr uint32_t Band = 0x004B4B4B;  // RGB(75, 75, 75)
inline constexpr uint32_t Text = 0x00FFFFFF;  // white: 8.7:1 on the band

}  // namespace band_colours
