// Encoding control files (the publisher's side): the pieces of an archive
// padded (random bytes, or bytes derived from the key and the content) and
// raised to the encryption key's exponent.
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "formats/LbRSA.h"
#include "formats/LbRSAModExp.h"
#include "platform/digest.h"

namespace veridon {

using lbrsa::ModExp;
using lbrsa::ReadFull;
using lbrsa::RefuseOutputOverInput;

namespace {

// Random padding bytes in 1 to 253, drawn uniformly by rejecting 0, 254, 255.
void RandomPadding(std::uint8_t* out, std::size_t count) {
  std::uint8_t pool[64];
  std::size_t filled = 0;
  while (filled < count) {
    if (RAND_bytes(pool, sizeof pool) != 1) throw ELbException("RSA encoding error: no random numbers available");
    for (const std::uint8_t b : pool) {
      if (b < 1 || b > 253) continue;
      out[filled++] = b;
      if (filled == count) break;
    }
  }
}

// Padding bytes in the range RandomPadding draws from, taken from the MD5 of
// the seed, the block's place and a counter.
void DerivedPadding(std::string_view seed, std::uint64_t place, std::uint8_t* out, std::size_t count) {
  std::size_t filled = 0;
  for (std::uint32_t round = 0; filled < count; ++round) {
    TMd5 md5;
    md5.Update(seed.data(), seed.size());
    std::uint8_t where[12];
    for (int i = 0; i < 8; ++i) where[i] = static_cast<std::uint8_t>(place >> (8 * i));
    for (int i = 0; i < 4; ++i) where[8 + i] = static_cast<std::uint8_t>(round >> (8 * i));
    md5.Update(where, sizeof where);
    for (const std::uint8_t b : md5.Final()) {
      if (b < 1 || b > 253) continue;
      out[filled++] = b;
      if (filled == count) break;
    }
  }
}

// seed == nullptr: random padding; otherwise derived from the seed and the block's place.
std::string EncodeBlock(const ModExp& key, std::string_view piece, const std::string_view* seed = nullptr,
                        std::uint64_t place = 0) {
  if (piece.size() > kRsaMessageBytes) throw ELbException("RSA encoding error: too much data for block");
  // m, least significant byte first: D, 0x00, padding, 0x02, 0x00.
  std::uint8_t m[kRsaBlockBytes] = {};
  std::copy(piece.begin(), piece.end(), reinterpret_cast<char*>(m));
  const std::size_t d = piece.size();
  m[d] = 0;
  if (seed != nullptr) {
    DerivedPadding(*seed, place, m + d + 1, kRsaBlockBytes - 3 - d);
  } else {
    RandomPadding(m + d + 1, kRsaBlockBytes - 3 - d);
  }
  m[kRsaBlockBytes - 2] = 2;
  m[kRsaBlockBytes - 1] = 0;
  return key.PowerBlock(std::string_view(reinterpret_cast<const char*>(m), sizeof m));
}

}  // namespace

std::string TLbRSA::EncryptBlock(std::string_view piece) const {
  return EncodeBlock(ModExp(encryptionKey_, true), piece);
}

std::string TLbRSA::EncryptBlock(std::string_view piece, std::string_view seed, std::uint64_t place) const {
  return EncodeBlock(ModExp(encryptionKey_, true), piece, &seed, place);
}

std::string TLbRSA::PaddingSeed(std::string_view content) const {
  TMd5 md5;
  for (const std::string* part : {&encryptionKey_.Modulus(), &encryptionKey_.Exponent()}) {
    const std::uint8_t size[2] = {static_cast<std::uint8_t>(part->size()), static_cast<std::uint8_t>(part->size() >> 8)};
    md5.Update(size, sizeof size);
    md5.Update(part->data(), part->size());
  }
  md5.Update(content.data(), content.size());
  const Md5Digest d = md5.Final();
  return std::string(d.begin(), d.end());
}

void TLbRSA::EncryptStream(TStream& in, TStream& out) const {
  const ModExp key(encryptionKey_, true);
  char piece[kRsaMessageBytes];
  for (bool first = true;; first = false) {
    const std::size_t n = ReadFull(in, piece, sizeof piece);
    if (n == 0 && !first) break;
    const std::string block = EncodeBlock(key, std::string_view(piece, n));
    out.Write(block.data(), block.size());
    if (n < sizeof piece) break;
  }
}

void TLbRSA::EncryptFile(std::string_view inPath, std::string_view outPath) const {
  TFileStream in(inPath, TFileStream::Mode::OpenRead);
  RefuseOutputOverInput(inPath, outPath);
  TFileStream out(outPath, TFileStream::Mode::Create);
  EncryptStream(in, out);
}

}  // namespace veridon
