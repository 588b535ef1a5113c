// The key file loader: the passphrase cipher and the key record parser.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formats/LbRSA.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* passphrase : {"pexin-marvol", ""}) {
    veridon::TLbRSAKey key(veridon::aks512);
    key.Passphrase = passphrase;
    try {
      key.LoadFromBytes(bytes);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
