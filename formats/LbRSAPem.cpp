/*
 * Generates 512-bit RSA key pairs as PEM text and unpacks such text into the two keys of a TLbRSA,
 * leaving the key work to OpenSSL's EVP interface. The PEM string is the only link between the two
 * halves: generation returns one, and loading parses one, checks type and size, then copies the
 * numbers out. Numbers leave OpenSSL as strings with the least significant byte first, the order
 * the key setters take. OpenSSL objects sit in unique_ptrs, so a throw at any step still releases
 * them.
 */
#include "formats/LbRSAPem.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <new>

namespace veridon {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
// BN_clear_free wipes the number before releasing it; the private exponent passes through here.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};

// The string is just as long as the number needs: 65537 gives 01 00 01, and zero gives an empty
// string, for which the conversion is skipped.
std::string LsbFirstOf(const BIGNUM* b) {
  std::string out(static_cast<std::size_t>(BN_num_bytes(b)), '\0');
  if (!out.empty() &&
      BN_bn2lebinpad(b, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size())) < 0)
    throw std::bad_alloc();
  return out;
}

std::string Param(const EVP_PKEY* key, const char* name) {
  // A null pointer makes OpenSSL allocate the number, which then has to be freed here.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) throw ELbException("The PEM key is not an RSA private key");
  const std::unique_ptr<BIGNUM, BnFree> b(raw);
  return LsbFirstOf(b.get());
}

}  // namespace

std::string NewRsaKeyPairPem() {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx) throw std::bad_alloc();
  std::unique_ptr<BIGNUM, BnFree> e(BN_new());
  if (!e || BN_set_word(e.get(), 65537) != 1) throw std::bad_alloc();
  EVP_PKEY* raw = nullptr;
  // The order is fixed: the context must be initialised for key generation before it accepts a
  // size or an exponent, and generation comes last.
  if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 512) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1 || EVP_PKEY_generate(ctx.get(), &raw) != 1)
    throw ELbException("RSA key generation failed");
  const std::unique_ptr<EVP_PKEY, PkeyFree> key(raw);
  const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw ELbException("RSA key could not be written as PEM");
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied before the BIO is released.
  const long size = BIO_get_mem_data(bio.get(), &data);
  std::string pem(data, static_cast<std::size_t>(size));
  return pem;
}

void LoadPemKeyPair(std::string_view pem, TLbRSA& rsa, const std::string* passphrase) {
  const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) throw std::bad_alloc();
  // The passphrase comes from the caller, never from a prompt; asked for
  // without one, the callback gives none and the key fails to open.
  struct Asked {
    const std::string* passphrase;
    bool asked = false;
  } asked{passphrase};
  // Capturing nothing lets the lambda convert to OpenSSL's C callback, so its state travels
  // through the void pointer. A passphrase longer than the buffer is refused, not cut.
  const auto give = [](char* buffer, int size, int, void* state) {
    auto* a = static_cast<Asked*>(state);
    a->asked = true;
    if (a->passphrase == nullptr || a->passphrase->size() > static_cast<std::size_t>(size)) return 0;
    std::copy(a->passphrase->begin(), a->passphrase->end(), buffer);
    return static_cast<int>(a->passphrase->size());
  };
  const std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, give, &asked));
  // A null key alone does not say why; that the callback ran shows that the text was an encrypted
  // key.
  if (!key && asked.asked) {
    throw ELbException(passphrase == nullptr ? "The PEM key is protected by a passphrase; none was given"
                                             : "The PEM key does not open with the passphrase given");
  }
  if (!key || EVP_PKEY_is_a(key.get(), "RSA") != 1) throw ELbException("The PEM key is not an RSA private key");
  if (EVP_PKEY_get_bits(key.get()) != 512)
    throw ELbException("The PEM key has " + std::to_string(EVP_PKEY_get_bits(key.get())) +
                       " bits; a 512-bit RSA key is needed");
  const std::string n = Param(key.get(), OSSL_PKEY_PARAM_RSA_N);
  rsa.EncryptionKey().SetModulus(n);
  rsa.EncryptionKey().SetExponent(Param(key.get(), OSSL_PKEY_PARAM_RSA_D));
  rsa.DecryptionKey().SetModulus(n);
  rsa.DecryptionKey().SetExponent(Param(key.get(), OSSL_PKEY_PARAM_RSA_E));
}

}  // namespace veridon
