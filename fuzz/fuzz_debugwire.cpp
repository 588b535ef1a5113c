// The viewer decodes whatever datagram arrives at its socket.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/debugwire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto datagram = veridon::DecodeDebugDatagram(bytes)) {
    (void)veridon::FormatDebugLine(*datagram);
    // What decodes encodes back to the same bytes.
    if (veridon::EncodeDebugDatagram(*datagram) != bytes) __builtin_trap();
  }
  return 0;
}
