// X keysyms, as RFB key events carry them, for the keyboard of Windows.
#pragma once

#include <cstdint>
#include <optional>

namespace rfb {

// The Windows virtual-key code of a key that types no character (Return, arrows, F1...,
// modifiers), or none.
std::optional<uint8_t> VirtualKeyOf(uint32_t keysym);

// The character a keysym types (Latin-1 keysyms are their own code; 0x01000000 + a code point
// is that code point), or none.
std::optional<char32_t> CharacterOf(uint32_t keysym);

}  // namespace rfb
