#include "tools/mastering/control_archive.h"

#include "platform/stream.h"
#include "platform/zip_writer.h"

namespace veridon::edition {

std::string ControlArchive(std::string_view manifest, std::string_view password, std::int64_t unixTime,
                           std::string_view seed) {
  TMemoryStream bytes;
  TZipWriter zip(bytes);
  zip.SetEntryTime(unixTime);
  zip.SetCipherSeed(std::string(seed));
  zip.AddDeflated("registry.raw", TZipWriter::Deflate(manifest), password);
  zip.Close();
  return bytes.Data();
}

}  // namespace veridon::edition
