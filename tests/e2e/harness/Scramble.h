// The scrambled form of a technician's address, as the support team's directory tool writes it
// with the program's own keys. For the end-to-end tests that link kalvane_core.
#pragma once

#include <string>
#include <vector>

#include "directory/Crypt32.h"
#include "kalvane_settings.h"

namespace e2e {

inline std::string Scramble(const std::string& address) {
    const std::wstring hex = directory::EncryptBytes(
        std::vector<uint8_t>(address.begin(), address.end()), settings::DirectoryStartKey,
        settings::DirectoryKeyMultiplier, settings::DirectoryKeyAddend);
    return std::string(hex.begin(), hex.end());
}

}  // namespace e2e
