// The made-up index words the search benchmarks share: drawn from a fixed
// seed, with German letter frequencies, so that every run and every benchmark
// of the same size sees the same words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veridon::bench {

inline std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// At least count distinct words of 4 to 12 letters, sorted; state goes on
// from where the words leave it.
inline std::vector<std::string> SyntheticWords(std::uint64_t& state, std::size_t count) {
  static const char kLetters[] = "EEEEAAIINNOORRSSTTLLUHDCGMBFKPWVZYJQX\xC4\xD6\xDC\xDF";
  std::vector<std::string> words;
  while (words.size() < count) {
    while (words.size() < count + count / 10) {
      const unsigned length = 4 + static_cast<unsigned>(SplitMix(state) % 9);
      std::string word;
      for (unsigned i = 0; i < length; ++i) word.push_back(kLetters[SplitMix(state) % (sizeof kLetters - 1)]);
      words.push_back(std::move(word));
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
  }
  return words;
}

}  // namespace veridon::bench
