// The control file decoder with a fixed key. The exponent is 1, so that the
// input is the decoded block itself and every check of the decoder is
// reachable; the modulus is the largest 64-byte number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "formats/LbRSA.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const veridon::TLbRSA* rsa = [] {
    auto* r = new veridon::TLbRSA;
    r->DecryptionKey().SetModulus(std::string(64, '\xFF'));
    r->DecryptionKey().SetExponent("\x01");
    return r;
  }();
  std::uint8_t block[veridon::kRsaBlockBytes] = {};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  try {
    rsa->DecryptBlock(block);
  } catch (const std::exception&) {
  }
  veridon::TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size)), out;
  try {
    rsa->DecryptStream(in, out);
  } catch (const std::exception&) {
  }
  return 0;
}
