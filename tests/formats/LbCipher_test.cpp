/*
 * Checks the key file cipher at two levels: the 8-byte block transform and the enciphering of
 * whole records. The transform under test works with two masks, so it is compared with a literal
 * round-by-round model whose S-boxes hold random values. Because the transform is its own inverse,
 * the tests use the same call to encipher and to decipher. The record tests then cover the tail
 * block, which is always present and holds the count of the remaining bytes.
 */
#include "formats/LbCipher.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

namespace veridon {
namespace {

// The block transform as it is defined, round by round: Blowfish with F fed
// the block's entry words. The S-boxes are filled with arbitrary values here:
// if the reduced transform is right, they make no difference.
struct LiteralCipher {
  std::array<std::uint32_t, 18> p;
  std::array<std::array<std::uint32_t, 256>, 4> s;

  // One byte of x selects from each box; sums wrap at 32 bits.
  std::uint32_t F(std::uint32_t x) const {
    return ((s[0][x >> 24] + s[1][(x >> 16) & 255]) ^ s[2][(x >> 8) & 255]) + s[3][x & 255];
  }

  // F sees only the entry words, so r takes F(l0) eight times and l takes F(r0) eight times. An
  // even number of equal XORs cancels out, leaving p[0], p[2] to p[16] on l and p[1], p[3] to
  // p[17] on r.
  void Encipher(std::uint32_t& l, std::uint32_t& r) const {
    const std::uint32_t l0 = l, r0 = r;
    l ^= p[0];
    for (int i = 1; i <= 15; i += 2) {
      r ^= p[i] ^ F(l0);
      l ^= p[i + 1] ^ F(r0);
    }
    r ^= p[17];
  }

  // Applies the same P words in reverse order. XOR does not depend on order, so the result equals
  // Encipher.
  void Decipher(std::uint32_t& l, std::uint32_t& r) const {
    const std::uint32_t l0 = l, r0 = r;
    r ^= p[17];
    for (int i = 16; i >= 2; i -= 2) {
      l ^= p[i] ^ F(r0);
      r ^= p[i - 1] ^ F(l0);
    }
    l ^= p[0];
  }

  // The key schedule: the key is mixed into P, then P and the boxes are replaced by successive
  // outputs of Encipher.
  LiteralCipher(const Md5Digest& key, std::uint32_t seed) : p(kKeyFileInitialP) {
    std::mt19937 rng(seed);
    for (auto& box : s)
      for (auto& v : box) v = rng();
    std::size_t k = 0;
    for (auto& word : p) {
      std::uint32_t data = 0;
      // The 18 words use 72 key bytes, so the 16-byte key repeats and p[16] gets the same key
      // bytes as p[0].
      for (int i = 0; i < 4; ++i) data = data << 8 | key[k++ % 16];
      word ^= data;
    }
    // l and r carry over from call to call, also from P into the boxes. Each call already uses the
    // P words replaced before it, so the order matters.
    std::uint32_t l = 0, r = 0;
    for (std::size_t i = 0; i < 18; i += 2) {
      Encipher(l, r);
      p[i] = l;
      p[i + 1] = r;
    }
    for (auto& box : s)
      for (std::size_t i = 0; i < 256; i += 2) {
        Encipher(l, r);
        box[i] = l;
        box[i + 1] = r;
      }
  }
};

// The top byte is widened before the shift; as an int, a value from 0x80 up would run into the
// sign bit.
std::uint32_t Le(const std::uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24; }

TEST(KeyFileBlockCipher, InitialPArrayIsPi) {
  EXPECT_EQ(kKeyFileInitialP[0], 0x243F6A88u);
  EXPECT_EQ(kKeyFileInitialP[1], 0x85A308D3u);
  EXPECT_EQ(kKeyFileInitialP[17], 0x8979FB1Bu);
}

TEST(KeyFileBlockCipher, EqualsTheRoundByRoundTransformForAnySBoxes) {
  const std::string keys[] = {"", "pexin-marvol", "\xC4\xD6\xDC", std::string(100, 'k')};
  std::mt19937 rng(7);
  for (const auto& passphrase : keys) {
    const Md5Digest key = Md5Of(passphrase);
    const TKeyFileBlockCipher cipher(key);
    for (std::uint32_t seed : {1u, 2u}) {
      const LiteralCipher literal(key, seed);
      // P must agree for both seeds, so the boxes have no influence on the key schedule either.
      ASSERT_EQ(cipher.PArray(), literal.p) << passphrase;
      for (int n = 0; n < 50; ++n) {
        std::uint8_t block[8];
        for (auto& b : block) b = static_cast<std::uint8_t>(rng());
        std::uint32_t l = Le(block), r = Le(block + 4);
        // Both directions start from the same words, copied before Transform overwrites the block.
        std::uint32_t dl = l, dr = r;
        literal.Encipher(l, r);
        literal.Decipher(dl, dr);
        cipher.Transform(block);
        EXPECT_EQ(Le(block), l);
        EXPECT_EQ(Le(block + 4), r);
        EXPECT_EQ(dl, l);  // enciphering equals deciphering
        EXPECT_EQ(dr, r);
      }
    }
  }
}

TEST(KeyFileBlockCipher, ZeroBlockGivesTheMasksAndTwiceRestores) {
  const TKeyFileBlockCipher cipher(Md5Of("pexin-marvol"));
  std::uint32_t l = 0, r = 0;
  // With a zero block only the masks remain: the even P words on the left, the odd ones on the
  // right.
  for (std::size_t i = 0; i < 18; i += 2) {
    l ^= cipher.PArray()[i];
    r ^= cipher.PArray()[i + 1];
  }
  std::uint8_t block[8] = {};
  cipher.Transform(block);
  EXPECT_EQ(Le(block), l);
  EXPECT_EQ(Le(block + 4), r);
  EXPECT_EQ(cipher.MaskL(), l);
  EXPECT_EQ(cipher.MaskR(), r);
  // Two zero masks would make the transform change nothing.
  EXPECT_NE(l | r, 0u);

  const std::uint8_t original[8] = {1, 2, 3, 4, 0xF5, 0xF6, 0xF7, 0xF8};
  std::uint8_t twice[8];
  std::memcpy(twice, original, 8);
  cipher.Transform(twice);
  EXPECT_NE(std::memcmp(twice, original, 8), 0);
  cipher.Transform(twice);
  EXPECT_EQ(std::memcmp(twice, original, 8), 0);
}

TEST(KeyFileCipher, RoundTripAndFileLength) {
  const Md5Digest key = Md5Of("pexin-marvol");
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 75u, 4097u}) {
    std::string record(length, '\0');
    for (std::size_t i = 0; i < length; ++i) record[i] = static_cast<char>(i * 37 + 11);
    const std::string file = EncipherKeyFile(record, key);
    // A tail block is added even to whole multiples of 8: 7 bytes give 8, 8 give 16 and 75 give
    // 80.
    EXPECT_EQ(file.size(), 8 * (length / 8 + 1)) << length;
    if (length != 0) {
      EXPECT_NE(file.substr(0, length), record) << length;
    }
    EXPECT_EQ(DecipherKeyFile(file, key), record) << length;
    // Bytes after the last multiple of 8 are ignored.
    EXPECT_EQ(DecipherKeyFile(file + "xyz", key), record) << length;
  }
}

TEST(KeyFileCipher, ShortFilesAndBadTailCountFail) {
  const Md5Digest key = Md5Of("pexin-marvol");
  // Fewer than 8 bytes cannot hold the tail block.
  for (std::size_t length = 0; length < 8; ++length) {
    try {
      DecipherKeyFile(std::string(length, 'a'), key);
      ADD_FAILURE() << length;
    } catch (const ECipherException& e) {
      EXPECT_STREQ(e.what(), "Invalid file format");
    }
  }
  // A tail block whose count deciphers to 8 or more: a wrong passphrase.
  const TKeyFileBlockCipher cipher(key);
  // The last byte is the count. Transforming the plain tail gives its enciphered form, and 8 is
  // the smallest count refused, since a tail holds at most 7 record bytes.
  std::uint8_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 8};
  cipher.Transform(tail);
  const std::string file = std::string(8, 'q') + std::string(reinterpret_cast<char*>(tail), 8);
  EXPECT_THROW(DecipherKeyFile(file, key), ECipherException);
  // The same file deciphers under the key it was made with once the count is good.
  const std::string good = EncipherKeyFile("1234567", key);
  EXPECT_EQ(DecipherKeyFile(good, key), "1234567");
}

}  // namespace
}  // namespace veridon
