#include "tools/mastering/digest_scan.h"

#include <gtest/gtest.h>

#include "platform/digest.h"
#include "veridon_config.h"

namespace veridon::edition {
namespace {

std::string Digest(std::string_view bytes) { return MaskedDigestText(Md5Of(bytes), config::kDigestMask); }

// A key block is found wherever the pieces are cut, also when they come a
// byte at a time; a begin marker whose end lies too far away is no block.
// The digest is that of all the bytes.
TEST(DigestScan, FindsAKeyBlockAcrossTheEdgesOfThePieces) {
  const std::string key = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
  const struct {
    std::string bytes;
    bool holdsKey;
  } cases[] = {
      {std::string(300, 'x') + key + std::string(300, 'y'), true},
      {key, true},
      {"-----BEGIN " + std::string(70, 'A') + "PRIVATE KEY-----", false},
      {"-----BEGIN PRIVATE KEY----", false},
      {std::string(200, 'z'), false},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      TDigestScan scan;
      scan.Update(std::string_view(c.bytes).substr(0, cut));
      scan.Update(std::string_view(c.bytes).substr(cut));
      ASSERT_EQ(scan.HoldsKey(), c.holdsKey) << c.bytes << " cut at " << cut;
      ASSERT_EQ(scan.Final(), Digest(c.bytes));
    }
    TDigestScan bytewise;
    for (char b : c.bytes) bytewise.Update(std::string_view(&b, 1));
    EXPECT_EQ(bytewise.HoldsKey(), c.holdsKey) << c.bytes;
    EXPECT_EQ(bytewise.Final(), Digest(c.bytes));
  }
}

}  // namespace
}  // namespace veridon::edition
