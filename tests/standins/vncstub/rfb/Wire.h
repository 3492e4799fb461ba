// RFB numbers are big-endian: the small readers and writers both sides share.
#pragma once

#include <cstdint>
#include <string>

namespace rfb::wire {

inline uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void Put8(std::string& out, uint32_t value) { out += char(value & 0xFF); }
inline void Put16(std::string& out, uint32_t value) {
    Put8(out, value >> 8);
    Put8(out, value);
}
inline void Put32(std::string& out, uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value);
}
// A length-prefixed text (reasons, the desktop's name).
inline void PutText(std::string& out, const std::string& text) {
    Put32(out, uint32_t(text.size()));
    out += text;
}

}  // namespace rfb::wire
