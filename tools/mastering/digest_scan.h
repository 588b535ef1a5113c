// The manifest's digest of a file's bytes, taken while they pass by in
// pieces, with the check that no private key goes onto the disc.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/digest.h"

namespace veridon::edition {

// A PEM private key block ("-----BEGIN PRIVATE KEY-----", "-----BEGIN RSA
// PRIVATE KEY-----", ...) anywhere in the bytes.
bool HoldsPrivateKey(std::string_view bytes);

// The MD5 of the bytes of one file given piece after piece, and whether a
// private key block lies anywhere in them, across the edges of the pieces too.
class TDigestScan {
 public:
  void Update(std::string_view piece);
  bool HoldsKey() const { return holdsKey_; }
  // The masked digest text of everything given (once, at the end).
  std::string Final();

 private:
  TMd5 md5_;
  std::string tail_;  // the last bytes given, for a block across two pieces
  bool holdsKey_ = false;
};

}  // namespace veridon::edition
