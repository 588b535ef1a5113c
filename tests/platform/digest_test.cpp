#include "platform/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace veridon {
namespace {

std::string Hex(const Md5Digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (auto b : d) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321Vectors) {
  struct Case {
    const char* message;
    const char* digest;
  } const cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Md5Of(c.message)), c.digest) << c.message;
}

TEST(Md5, PiecewiseUpdatesAndResetAfterFinal) {
  const std::string message(100000, 'x');
  TMd5 md5;
  for (std::size_t pos = 0; pos < message.size(); pos += 777)
    md5.Update(message.data() + pos, std::min<std::size_t>(777, message.size() - pos));
  EXPECT_EQ(md5.Final(), Md5Of(message));
  // Final starts a new message.
  md5.Update("abc", 3);
  EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hex(md5.Final()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MaskedDigestText, BytesUnpaddedUpperCaseAfterMask) {
  Md5Digest d{};
  d[0] = 0;
  d[1] = 15;
  d[2] = 16;
  d[3] = 171;
  d[4] = 255;
  // bytes 5..15 stay 0
  EXPECT_EQ(MaskedDigestText(d, 0), "0F10ABFF" + std::string(11, '0'));
  // The mask flips each byte before it is written: 0 ^ 0x5A = 5A, 15 ^ 0x5A = 55,
  // 16 ^ 0x5A = 4A, 171 ^ 0x5A = F1, 255 ^ 0x5A = A5.
  std::string rest;
  for (int i = 0; i < 11; ++i) rest += "5A";
  EXPECT_EQ(MaskedDigestText(d, 0x5A), "5A554AF1A5" + rest);
  // A mask equal to a byte writes that byte as "0".
  Md5Digest same;
  same.fill(0xAB);
  EXPECT_EQ(MaskedDigestText(same, 0xAB), std::string(16, '0'));
}

}  // namespace
}  // namespace veridon
