// VNC passwords: the server's stored, scrambled form (the "passwd" value of UltraVNC.ini and the
// content of a viewer's password file) and the challenge-response of VNC Authentication.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rfb {

using Challenge = std::array<uint8_t, 16>;

// The password held in a stored value: 16 hexadecimal digits (8 scrambled bytes), optionally
// followed by two more, which carry no part of the password. The password is the unscrambled
// bytes up to the first zero byte, at most 8. Empty optional when the text is not of that form.
std::optional<std::string> PasswordFromStored(std::string_view hex);

// Who may connect: anyone (security type None), whoever knows the password (VNC
// Authentication), or nobody (the server's password could not be read).
struct Access {
    enum class Kind { kOpen, kPassword, kRefused };
    Kind kind = Kind::kOpen;
    std::string password;  // kPassword
    std::string reason;    // kRefused: told to the viewer
};

// Who may enter a server whose settings file stores `stored` as its password: anyone when it
// is empty, nobody when it is not a stored password, else whoever knows it.
Access AccessForStored(std::string_view stored);

// The 8 scrambled bytes that store `password` (cut at 8 bytes, zero-padded).
std::array<uint8_t, 8> ScrambledPassword(const std::string& password);

// What a viewer answers to `challenge` when it knows `password`; the server compares.
Challenge ChallengeResponse(const std::string& password, const Challenge& challenge);

}  // namespace rfb
