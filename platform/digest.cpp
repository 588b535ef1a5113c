// MD5 over OpenSSL's EVP digest interface.
#include "platform/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace veridon {

struct TMd5::Impl {
  EVP_MD_CTX* ctx = nullptr;
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

namespace {

void StartMd5(EVP_MD_CTX* ctx) {
  if (EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 is not available");
}

}  // namespace

TMd5::TMd5() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  if (impl_->ctx == nullptr) throw std::bad_alloc();
  StartMd5(impl_->ctx);
}

TMd5::~TMd5() = default;

void TMd5::Update(const void* data, std::size_t size) {
  if (size == 0) return;
  if (EVP_DigestUpdate(impl_->ctx, data, size) != 1) throw std::runtime_error("MD5 update failed");
}

Md5Digest TMd5::Final() {
  Md5Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(impl_->ctx, digest.data(), &length) != 1 || length != digest.size())
    throw std::runtime_error("MD5 final failed");
  StartMd5(impl_->ctx);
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
