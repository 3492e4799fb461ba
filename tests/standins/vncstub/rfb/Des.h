// The DES block cipher, one 64-bit block at a time, as VNC authentication and the server's
// stored password need it: no modes, no padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rfb {

using DesBlock = std::array<uint8_t, 8>;

class Des {
  public:
    // The key's eight bytes as the standard numbers its bits (the parity bits are ignored).
    explicit Des(const DesBlock& key);
    DesBlock Encrypt(const DesBlock& block) const;
    DesBlock Decrypt(const DesBlock& block) const;

  private:
    DesBlock Run(const DesBlock& block, bool decrypt) const;
    std::array<uint64_t, 16> subkeys_{};  // 48 bits each
};

}  // namespace rfb
