// The key-file cipher: the passphrase cipher of the RSA key file
// ("keyspace.pub"). The key is the MD5 digest of the passphrase; the file is
// a run of 8-byte blocks, the last one a tail block whose byte 7 counts the
// record bytes it carries (0 to 7).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/digest.h"

namespace veridon {

// A key file that is cut short ("Invalid file format"), or whose tail block
// deciphers to a count above 7 (a wrong passphrase or a damaged file).
class ECipherException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The block transform: Blowfish's key schedule and round structure, with the
// one difference that the round function is fed the words the block had when
// it entered the transform instead of the running halves. Each F term then
// enters a half eight times and cancels, so the transform is
//   L ^= P[0] ^ P[2] ^ ... ^ P[16],   R ^= P[1] ^ P[3] ^ ... ^ P[17]
// with the P-array as the key schedule leaves it, and enciphering equals
// deciphering. L is bytes 0 to 3 of the block, R bytes 4 to 7, both
// little-endian.
class TKeyFileBlockCipher {
 public:
  explicit TKeyFileBlockCipher(const Md5Digest& key);

  void Transform(std::uint8_t block[8]) const;

  // The P-array after the full key schedule and the two masks it gives.
  const std::array<std::uint32_t, 18>& PArray() const { return p_; }
  std::uint32_t MaskL() const { return maskL_; }
  std::uint32_t MaskR() const { return maskR_; }

 private:
  std::array<std::uint32_t, 18> p_{};
  std::uint32_t maskL_ = 0;
  std::uint32_t maskR_ = 0;
};

// The initial P-array of the key schedule: the first 18 32-bit words of the
// hexadecimal fraction of pi (scripts/pi_words.py prints them).
extern const std::array<std::uint32_t, 18> kKeyFileInitialP;

// Deciphers a whole key file: max(0, N/8 - 1) full blocks, then the tail
// block, of which the first `count` bytes are kept; bytes after the last
// multiple of 8 are ignored. ECipherException "Invalid file format" for a file
// shorter than 8 bytes, ECipherException for a tail count above 7.
std::string DecipherKeyFile(std::string_view file, const Md5Digest& key);

// The mirror: floor(L/8) full blocks, then the tail block with the remaining
// L mod 8 bytes, zeros, and the count in byte 7. The result has
// 8 * (floor(L/8) + 1) bytes.
std::string EncipherKeyFile(std::string_view record, const Md5Digest& key);

}  // namespace veridon
