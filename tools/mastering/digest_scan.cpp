#include "tools/mastering/digest_scan.h"

#include "veridon_config.h"

namespace veridon::edition {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "PRIVATE KEY-----";
// The longest block HoldsPrivateKey recognises is shorter than this: the
// begin marker, at most 63 more characters, the end marker.
constexpr std::size_t kLongestBlock = 96;

}  // namespace

bool HoldsPrivateKey(std::string_view bytes) {
  for (std::size_t at = bytes.find(kBegin); at != std::string_view::npos; at = bytes.find(kBegin, at + 1)) {
    std::size_t p = at + kBegin.size();
    while (p < bytes.size() && p - at < 64 && ((bytes[p] >= 'A' && bytes[p] <= 'Z') || bytes[p] == ' ')) {
      if (bytes.substr(p, kEnd.size()) == kEnd) return true;
      ++p;
    }
  }
  return false;
}

void TDigestScan::Update(std::string_view piece) {
  md5_.Update(piece.data(), piece.size());
  if (holdsKey_) return;
  // A block across the edge lies within the tail of the bytes before and the
  // head of this piece.
  if (!tail_.empty()) {
    std::string edge = tail_;
    edge.append(piece.substr(0, kLongestBlock));
    holdsKey_ = HoldsPrivateKey(edge);
  }
  holdsKey_ = holdsKey_ || HoldsPrivateKey(piece);
  if (piece.size() >= kLongestBlock) {
    tail_.assign(piece.substr(piece.size() - kLongestBlock));
  } else {
    tail_.append(piece);
    if (tail_.size() > kLongestBlock) tail_.erase(0, tail_.size() - kLongestBlock);
  }
}

std::string TDigestScan::Final() {
  return MaskedDigestText(md5_.Final(), config::kDigestMask);
}

}  // namespace veridon::edition
