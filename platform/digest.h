// MD5 (RFC 1321) from OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

}  // namespace veridon
