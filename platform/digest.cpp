// MD5 through OpenSSL's own MD5 functions. The EVP digest interface would
// fetch the algorithm from a provider: the first use builds OpenSSL's library
// context and its default provider with every algorithm's tables, about 2 MiB
// of libcrypto's pages that stay resident in the menu for a digest that is the
// same either way. These functions are deprecated in OpenSSL 3 for new
// algorithms' sake; MD5 itself, and them, remain.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/digest.h"

#include <openssl/md5.h>

#include <new>
#include <stdexcept>

namespace veridon {

struct TMd5::Impl {
  MD5_CTX ctx;
};

TMd5::TMd5() : impl_(std::make_unique<Impl>()) {
  if (MD5_Init(&impl_->ctx) != 1) throw std::runtime_error("MD5 is not available");
}

TMd5::~TMd5() = default;

void TMd5::Update(const void* data, std::size_t size) {
  if (size == 0) return;
  if (MD5_Update(&impl_->ctx, data, size) != 1) throw std::runtime_error("MD5 update failed");
}

Md5Digest TMd5::Final() {
  static_assert(sizeof(Md5Digest) == MD5_DIGEST_LENGTH);
  Md5Digest digest{};
  if (MD5_Final(digest.data(), &impl_->ctx) != 1) throw std::runtime_error("MD5 final failed");
  if (MD5_Init(&impl_->ctx) != 1) throw std::runtime_error("MD5 is not available");
  return digest;
}

Md5Digest Md5Of(std::string_view bytes) {
  TMd5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Final();
}

std::string MaskedDigestText(const Md5Digest& d, std::uint8_t mask) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * d.size());
  for (const std::uint8_t byte : d) {
    const std::uint8_t v = byte ^ mask;
    if (v >= 16) text += kHex[v >> 4];
    text += kHex[v & 15];
  }
  return text;
}

}  // namespace veridon
