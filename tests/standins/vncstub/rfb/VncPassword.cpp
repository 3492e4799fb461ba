// VNC uses DES with the bits of every key byte in reverse order (lowest bit first); the stored
// password is scrambled with a fixed key that every VNC implementation shares, so anyone who
// reads the file can unscramble it: it keeps a password off the screen, not secret.
#include "VncPassword.h"

#include "Des.h"

namespace rfb {
namespace {

// The well-known fixed key, as VNC writes it (bits still to be reversed).
constexpr DesBlock kStoredPasswordKey = {23, 82, 107, 6, 35, 78, 88, 7};

uint8_t Mirrored(uint8_t byte) {
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit) out = uint8_t(out | (((byte >> bit) & 1) << (7 - bit)));
    return out;
}

Des VncDes(const DesBlock& vncKey) {
    DesBlock key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = Mirrored(vncKey[i]);
    return Des(key);
}

DesBlock PasswordKey(const std::string& password) {
    DesBlock key{};
    for (size_t i = 0; i < key.size() && i < password.size(); ++i) key[i] = uint8_t(password[i]);
    return key;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PasswordFromStored(std::string_view hex) {
    if (hex.size() != 16 && hex.size() != 18) return std::nullopt;
    for (char c : hex) {
        if (HexDigit(c) < 0) return std::nullopt;
    }
    DesBlock scrambled{};
    for (size_t i = 0; i < scrambled.size(); ++i) {
        scrambled[i] = uint8_t(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
    }
    const DesBlock plain = VncDes(kStoredPasswordKey).Decrypt(scrambled);
    std::string password;
    for (uint8_t byte : plain) {
        if (byte == 0) break;
        password += char(byte);
    }
    return password;
}

Access AccessForStored(std::string_view stored) {
    Access access;
    if (stored.empty()) return access;
    const auto password = PasswordFromStored(stored);
    if (!password) {
        access.kind = Access::Kind::kRefused;
        access.reason = "The server's password in UltraVNC.ini cannot be read";
        return access;
    }
    access.kind = Access::Kind::kPassword;
    access.password = *password;
    return access;
}

std::array<uint8_t, 8> ScrambledPassword(const std::string& password) {
    return VncDes(kStoredPasswordKey).Encrypt(PasswordKey(password));
}

Challenge ChallengeResponse(const std::string& password, const Challenge& challenge) {
    const Des des = VncDes(PasswordKey(password));
    Challenge response{};
    for (size_t half = 0; half < 2; ++half) {
        DesBlock block{};
        for (size_t i = 0; i < 8; ++i) block[i] = challenge[8 * half + i];
        const DesBlock encrypted = des.Encrypt(block);
        for (size_t i = 0; i < 8; ++i) response[8 * half + i] = encrypted[i];
    }
    return response;
}

}  // namespace rfb
