#include "tools/mastering/control_archive.h"

#include <stdexcept>

#include "platform/digest.h"
#include "platform/zip.h"

namespace veridon::edition {
namespace {

constexpr std::string_view kEntryName = "registry.raw";
constexpr std::uint16_t kVersionNeeded = 20;      // 2.0: deflate, traditional encryption
constexpr std::uint16_t kVersionMadeBy = 0x0314;  // Unix, 2.0
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kExternalAttributes = 0100644u << 16;  // a plain file, rw-r--r--
constexpr std::size_t kCipherHeader = 12;

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string ControlArchive(std::string_view manifest, std::string_view password, std::int64_t unixTime,
                           std::string_view seed) {
  const TZipDeflated deflated = TZipWriter::Deflate(manifest);
  if (deflated.data.size() + kCipherHeader > 0xFFFFFFFFu || manifest.size() > 0xFFFFFFFFu) {
    throw std::length_error("The manifest is too large for the control archive");
  }
  const std::uint32_t dos = DosTimeUtc(unixTime);
  // The cipher's header: 11 bytes from the seed, then the check byte.
  std::string data;
  data.reserve(kCipherHeader + deflated.data.size());
  const Md5Digest header = Md5Of(std::string(seed) + "registry.raw header");
  data.append(reinterpret_cast<const char*>(header.data()), kCipherHeader - 1);
  data += static_cast<char>(deflated.crc >> 24);
  data += deflated.data;
  PkwareEncipher(password, data);

  const auto compressed = static_cast<std::uint32_t>(data.size());
  const auto size = static_cast<std::uint32_t>(manifest.size());
  // The fields that the local header and the central directory's entry share.
  const auto putEntryFields = [&](std::string& out) {
    Put16(out, kVersionNeeded);
    Put16(out, kFlagEncrypted);
    Put16(out, kDeflated);
    Put16(out, dos & 0xFFFF);
    Put16(out, dos >> 16);
    Put32(out, deflated.crc);
    Put32(out, compressed);
    Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(kEntryName.size()));
    Put16(out, 0);  // extra field
  };
  std::string out;
  out.reserve(30 + kEntryName.size() + data.size() + 46 + kEntryName.size() + 22);
  Put32(out, 0x04034b50);
  putEntryFields(out);
  out.append(kEntryName);
  out += data;
  const auto centralStart = static_cast<std::uint32_t>(out.size());
  Put32(out, 0x02014b50);
  Put16(out, kVersionMadeBy);
  putEntryFields(out);
  Put16(out, 0);  // comment
  Put16(out, 0);  // disk
  Put16(out, 0);  // internal attributes
  Put32(out, kExternalAttributes);
  Put32(out, 0);  // the local header's offset
  out.append(kEntryName);
  const auto centralSize = static_cast<std::uint32_t>(out.size() - centralStart);
  Put32(out, 0x06054b50);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // the disk of the central directory
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, centralSize);
  Put32(out, centralStart);
  Put16(out, 0);  // comment
  return out;
}

}  // namespace veridon::edition
