// Keysym numbers from the X Window System's keysym list; virtual-key codes from Windows.
#include "Keysyms.h"

namespace rfb {
namespace {

struct KeyPair {
    uint32_t keysym;
    uint8_t virtualKey;
};

constexpr KeyPair kKeys[] = {
    {0xFF08, 0x08},  // BackSpace
    {0xFF09, 0x09},  // Tab
    {0xFE20, 0x09},  // ISO_Left_Tab (shift+Tab)
    {0xFF0D, 0x0D},  // Return
    {0xFF8D, 0x0D},  // KP_Enter
    {0xFF13, 0x13},  // Pause
    {0xFF14, 0x91},  // Scroll_Lock
    {0xFF1B, 0x1B},  // Escape
    {0xFF50, 0x24},  // Home
    {0xFF51, 0x25},  // Left
    {0xFF52, 0x26},  // Up
    {0xFF53, 0x27},  // Right
    {0xFF54, 0x28},  // Down
    {0xFF55, 0x21},  // Page_Up
    {0xFF56, 0x22},  // Page_Down
    {0xFF57, 0x23},  // End
    {0xFF61, 0x2C},  // Print
    {0xFF63, 0x2D},  // Insert
    {0xFF67, 0x5D},  // Menu
    {0xFF7F, 0x90},  // Num_Lock
    {0xFFE1, 0xA0},  // Shift_L
    {0xFFE2, 0xA1},  // Shift_R
    {0xFFE3, 0xA2},  // Control_L
    {0xFFE4, 0xA3},  // Control_R
    {0xFFE5, 0x14},  // Caps_Lock
    {0xFFE7, 0x5B},  // Meta_L
    {0xFFE8, 0x5C},  // Meta_R
    {0xFFE9, 0xA4},  // Alt_L
    {0xFFEA, 0xA5},  // Alt_R
    {0xFFEB, 0x5B},  // Super_L
    {0xFFEC, 0x5C},  // Super_R
    {0xFFFF, 0x2E},  // Delete
};

}  // namespace

std::optional<uint8_t> VirtualKeyOf(uint32_t keysym) {
    for (const KeyPair& key : kKeys) {
        if (key.keysym == keysym) return key.virtualKey;
    }
    // F1 (0xFFBE) to F24 run on, as do VK_F1 (0x70) to VK_F24.
    if (keysym >= 0xFFBE && keysym <= 0xFFD5) return uint8_t(0x70 + (keysym - 0xFFBE));
    return std::nullopt;
}

std::optional<char32_t> CharacterOf(uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return char32_t(keysym);
    }
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return char32_t(keysym - 0x01000000);
    return std::nullopt;
}

}  // namespace rfb
