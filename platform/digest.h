// MD5 (RFC 1321) from OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veridon {

using Md5Digest = std::array<std::uint8_t, 16>;

class TMd5 {
 public:
  TMd5();
  ~TMd5();
  TMd5(const TMd5&) = delete;
  TMd5& operator=(const TMd5&) = delete;
  void Update(const void* data, std::size_t size);
  Md5Digest Final();  // the digest; the object is then reset for a new message

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Md5Digest Md5Of(std::string_view bytes);

// The digest text of the manifest: each byte XOR mask, written as upper-case
// hexadecimal without leading zeros (0 -> "0", 15 -> "F", 171 -> "AB"), the 16
// parts joined without separator. The verification compares it with the
// manifest's entries and the mastering writes them with it.
std::string MaskedDigestText(const Md5Digest& d, std::uint8_t mask);

}  // namespace veridon
