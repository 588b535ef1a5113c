// Arbitrary bytes to the object stream reader, with the container classes
// registered. The first byte chooses the options (bit 0: identity mode); the
// rest is the stream. What reads must write and read back to the same bytes,
// except where Object keys order by address (then to as many bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_set>

#include "formats/Containers.h"
#include "formats/JsonDump.h"
#include "formats/ObjStream.h"
#include "platform/stream.h"

namespace {

std::string Write(const veridon::TObject* object, std::uint8_t options) {
  veridon::TMemoryStream sink;
  veridon::TObjStream stream(&sink, false, options);
  stream.WriteObject(object);
  return sink.Data();
}

// Whether a map or set anywhere in the object has a key of kind Object.
bool HasObjectKeys(const veridon::TObject* object, std::unordered_set<const veridon::TObject*>& seen) {
  if (object == nullptr || !seen.insert(object).second) return false;
  auto nested = [&](const veridon::StreamValue& v) {
    return v.Kind() == veridon::ValueKind::Object && HasObjectKeys(v.AsObject().get(), seen);
  };
  if (const auto* map = dynamic_cast<const veridon::DInternalMap*>(object)) {
    for (const auto& e : *map) {
      if (e.key.Kind() == veridon::ValueKind::Object || nested(e.key) || nested(e.value)) return true;
    }
  }
  if (const auto* sequence = dynamic_cast<const veridon::DSequence*>(object)) {
    for (const auto& v : *sequence) {
      if (nested(v)) return true;
    }
  }
  return false;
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
    // The dump reads without identity mode, where no object is shared (a
    // shared one would be printed once per reference).
    if (options == 0) (void)veridon::ObjectToJson(object.get());
    written = Write(object.get(), options);
  } catch (const std::exception&) {
    return 0;  // every error is an exception with a message
  }
  // Whatever was read writes a canonical form, which reads back to itself.
  veridon::TMemoryStream again(written);
  veridon::TObjStream stream(&again, false, options);
  auto reread = stream.ReadObject();
  const std::string rewritten = Write(reread.get(), options);
  std::unordered_set<const veridon::TObject*> seen;
  const bool addressOrder = HasObjectKeys(reread.get(), seen);
  if (addressOrder ? rewritten.size() != written.size() : rewritten != written) std::abort();
  return 0;
}
