// What the archive reader (zip_reader.h) and the archive writer
// (zip_writer.h) share: their errors, the records of the ZIP format as
// PKWARE's APPNOTE lays them out, and the traditional PKWARE cipher.
//
// Every number in a record is little-endian. An archive is its entries, each
// a local header (30 bytes, then the name and the extra field) and the
// entry's stored bytes, then the central directory, one header of 46 bytes
// (then name, extra field and comment) for each entry, and last the end
// record (22 bytes and the archive's comment). Sizes, offsets and counts that
// do not fit their 32- or 16-bit fields are 0xFFFFFFFF or 0xFFFF there and
// stand in a ZIP64 extra field of the entry, or, for the directory, in a
// ZIP64 end record (56 bytes) that a ZIP64 locator (20 bytes) right before
// the end record points to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veridon {

// An archive that cannot be opened, read or written, or an entry that
// cannot be read.
class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Extracting failed in writing the file into the base directory (it cannot be
// created there, the disk is full, ...), not in reading the archive.
class EZipWriteError : public EZipError {
 public:
  using EZipError::EZipError;
};

namespace zipformat {

// The records' signatures, as they stand in the file.
inline constexpr std::string_view kLocalSignature{"PK\3\4", 4};
inline constexpr std::string_view kCentralSignature{"PK\1\2", 4};
inline constexpr std::string_view kEndSignature{"PK\5\6", 4};
inline constexpr std::string_view kZip64EndSignature{"PK\6\6", 4};
inline constexpr std::string_view kZip64LocatorSignature{"PK\6\7", 4};

// The fixed parts of the records.
inline constexpr std::size_t kLocalSize = 30;
inline constexpr std::size_t kCentralSize = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kZip64EndSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;

// General-purpose flags of an entry.
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;  // CRC and sizes follow the data
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;  // name and comment are UTF-8

// Compression methods.
inline constexpr std::uint16_t kMethodStore = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;
inline constexpr std::uint16_t kMethodWinZipAes = 99;  // AES; the real method is in its extra field

// Extra fields.
inline constexpr std::uint16_t kFieldZip64 = 0x0001;
inline constexpr std::uint16_t kFieldUnicodePath = 0x7075;  // Info-ZIP: the name in UTF-8
inline constexpr std::uint16_t kFieldWinZipAes = 0x9901;

// A 32-bit field that holds 0xFFFFFFFF (a 16-bit one 0xFFFF) says: the value
// is in the ZIP64 field or record.
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFFu;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFFu;

// The traditional PKWARE cipher: a stream cipher of three 32-bit keys that
// the password sets and every plain byte moves on. An encrypted entry's
// stored bytes begin with a 12-byte header, enciphered with the rest, whose
// last byte lets a reader check the password: the high byte of the entry's
// CRC-32, or (for an entry with a data descriptor, whose CRC its writer did
// not know yet) the high byte of the DOS time in its header.
inline constexpr std::size_t kCipherHeaderSize = 12;

class PkwareKeys {
 public:
  explicit PkwareKeys(std::string_view password);
  void Decrypt(unsigned char* data, std::size_t n);
  void Encrypt(unsigned char* data, std::size_t n);

 private:
  void Update(unsigned char plain);
  std::uint32_t key_[3] = {305419896u, 591751049u, 878082192u};
};

// Little-endian numbers, read from and appended to bytes.
inline std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32); }
inline void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
inline void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put64(std::string& out, std::uint64_t v) {
  Put32(out, static_cast<std::uint32_t>(v));
  Put32(out, static_cast<std::uint32_t>(v >> 32));
}

// The CRC-32 of bytes, as ZIP records hold it.
std::uint32_t Crc32(std::string_view bytes);

// A name or path in a message: quoted, a path with the system's own separators.
std::string Quoted(std::string_view s);
std::string QuotedPath(std::string_view path);

}  // namespace zipformat
}  // namespace veridon
