// The pieces that decoding (formats/LbRSA.cpp) and encoding
// (formats/LbRSAEncrypt.cpp) of control files share. Encoding lives apart so
// that a program that only decodes, the menu, links no random number
// generator.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "formats/LbRSA.h"

namespace veridon::lbrsa {

// A number's bytes, least significant first, without its high zero bytes.
std::string Significant(std::string_view lsbFirst);
// ELbException unless the modulus has the 64 bytes of a 512-bit key.
void CheckModulus(const std::string& modulus);
// Reads until count bytes are there or a read delivers nothing.
std::size_t ReadFull(TStream& in, void* buffer, std::size_t count);
// EFileError when the output would be the input file.
void RefuseOutputOverInput(std::string_view inPath, std::string_view outPath);

struct BnFree {
  void operator()(BIGNUM* b) const;
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const;
};
struct MontFree {
  void operator()(BN_MONT_CTX* m) const;
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The modulus and exponent of one key, ready for repeated exponentiation.
class ModExp {
 public:
  ModExp(const TLbRSAKey& key, bool secretExponent);

  // base^e mod n, as a big-endian byte string of its significant bytes.
  std::string PowerBigEndian(std::string_view baseLsbFirst) const;
  // base^e mod n as 64 bytes, least significant first.
  std::string PowerBlock(std::string_view baseLsbFirst) const;

 private:
  Bn n_;
  Bn e_;
  Bn result_;
  std::unique_ptr<BN_CTX, BnCtxFree> ctx_;
  std::unique_ptr<BN_MONT_CTX, MontFree> mont_;
  bool odd_ = true;
};

}  // namespace veridon::lbrsa
