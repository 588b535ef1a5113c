// The sample edition's vocabulary: English with German words, ranked so that a
// Zipf-like draw makes the first words occur in nearly every proclamation and
// the last ones in few. All texts are Windows-1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/mastering/random.h"

namespace veridon::edition {

// The words in rank order (most frequent first), each distinct.
const std::vector<std::string>& Vocabulary();

// Words for titles: nouns and adjectives of the edition's themes.
const std::vector<std::string>& TitleNouns();
const std::vector<std::string>& TitleAdjectives();

// Draws words with probability proportional to 1 / rank (rank from 1), Zipf's
// law with exponent 1, over the common and theme words, and falling faster
// over the rare tail. Computed without pow() so that every C library gives
// the same draws.
class ZipfSampler {
 public:
  ZipfSampler();
  const std::string& Draw(SplitMix64& rng) const;

 private:
  std::vector<double> cumulative_;
};

}  // namespace veridon::edition
