// The publisher's PEM private key as veridon-cd reads it from the key file a
// user names.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veridon::TLbRSA rsa;
  try {
    veridon::LoadPemKeyPair(std::string_view(reinterpret_cast<const char*>(data), size), rsa);
  } catch (const std::exception&) {
  }
  return 0;
}
