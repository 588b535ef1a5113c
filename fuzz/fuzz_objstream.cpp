// Arbitrary bytes to the object stream reader, with the container classes
// registered. The first byte chooses the options (bit 0: identity mode); the
// rest is the stream. What reads must write and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/stream.h"

namespace {

std::string Write(const veridon::TObject* object, std::uint8_t options) {
  veridon::TMemoryStream sink;
  veridon::TObjStream stream(&sink, false, options);
  stream.WriteObject(object);
  return sink.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veridon::RegisterContainerClasses();
  if (size == 0) return 0;
  const std::uint8_t options = data[0] & veridon::TObjStream::kIdentityMode;
  veridon::TMemoryStream source(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::string written;
  try {
    veridon::TObjStream stream(&source, false, options);
    auto object = stream.ReadObject();
    written = Write(object.get(), options);
  } catch (const std::exception&) {
    return 0;  // every error is an exception with a message
  }
  // Whatever was read writes a canonical form, which reads back to itself.
  veridon::TMemoryStream again(written);
  veridon::TObjStream stream(&again, false, options);
  auto reread = stream.ReadObject();
  if (Write(reread.get(), options) != written) std::abort();
  return 0;
}
