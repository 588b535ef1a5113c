/*
 * Runs a stream cipher whose keys advance on every plain byte, so one PkwareKeys object must take
 * a message's bytes once and in order, though in pieces of any size; CRC-32 and message quoting
 * stand beside it.
 */
#include "platform/zip_format.h"

#include <zlib.h>

#include "platform/cdpath.h"

namespace veridon::zipformat {
namespace {

// One byte through CRC-32, without the pre- and post-inversion of a whole
// message's CRC: the cipher's keys are CRC registers.
std::uint32_t CrcStep(std::uint32_t crc, unsigned char b) {
  static const z_crc_t* const table = get_crc_table();
  return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

PkwareKeys::PkwareKeys(std::string_view password) {
  for (const char c : password) Update(static_cast<unsigned char>(c));
}

void PkwareKeys::Update(unsigned char plain) {
  // Each key feeds on the one just updated, so the order matters; the sums wrap modulo 2^32.
  key_[0] = CrcStep(key_[0], plain);
  key_[1] = (key_[1] + (key_[0] & 0xFF)) * 134775813u + 1;
  key_[2] = CrcStep(key_[2], static_cast<unsigned char>(key_[1] >> 24));
}

void PkwareKeys::Decrypt(unsigned char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // Low key bits 0x1234 give t = 0x1236, and t * 0x1237 shifted by 8 leaves the mask byte 0xB5.
    const unsigned t = (key_[2] | 2u) & 0xFFFFu;
    data[i] = static_cast<unsigned char>(data[i] ^ static_cast<unsigned char>((t * (t ^ 1u)) >> 8));
    Update(data[i]);
  }
}

void PkwareKeys::Encrypt(unsigned char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned t = (key_[2] | 2u) & 0xFFFFu;
    // Kept because data[i] is overwritten in place, and the keys must advance on the plain byte as
    // in Decrypt.
    const unsigned char plain = data[i];
    data[i] = static_cast<unsigned char>(plain ^ static_cast<unsigned char>((t * (t ^ 1u)) >> 8));
    Update(plain);
  }
}

std::uint32_t Crc32(std::string_view bytes) {
  // crc32_z takes a size_t length, so a long view is not cut to uInt; empty input gives 0.
  return static_cast<std::uint32_t>(
      crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string QuotedPath(std::string_view path) { return Quoted(DisplayPath(path)); }

}  // namespace veridon::zipformat
