// Loading a word index the size of the real one: 300,000 String keys with
// number lists, about 10 MB, sorted as the mastering writes it, and the same
// pairs shuffled (the reader must stay n log n there).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/stream.h"

namespace {

using veridon::StreamValue;

// Four bytes, lowest first: 1 becomes 01 00 00 00. Shifting the unsigned copy keeps negative
// values well defined.
std::string Int(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
}

// The explicit length 2 keeps the zero byte, which would otherwise end the literal. "AB" becomes
// 0B 00, then 02 00 00 00, then the two letters.
std::string Str(const std::string& text) {
  return std::string("\x0B\x00", 2) + Int(static_cast<std::int32_t>(text.size())) + text;
}

// "ABCDE0001" ... with number lists of 1 to 4 proclamations, 12 to 20 bytes.
std::vector<std::pair<std::string, std::string>> WordIndexPairs(std::size_t n) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The fixed seed gives the same lists on every call, so runs stay comparable.
  std::mt19937 random(7);
  for (std::size_t i = 0; i < n; ++i) {
    std::string key;
    // Writes i in base 26, lowest digit first, and pads with 'A' once v reaches 0. For i = 27 this
    // gives "BBAAAA", reversed to "AAAABB", and the key becomes "AAAABB27". The six letters alone
    // keep keys distinct and ascending up to 26^6 pairs.
    for (std::size_t v = i; key.size() < 6; v /= 26) key += static_cast<char>('A' + v % 26);
    std::reverse(key.begin(), key.end());
    key += std::to_string(i % 97);
    std::string numbers;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < count; ++c) numbers += std::to_string(1000 + random() % 9000);
    pairs.emplace_back(std::move(key), std::move(numbers));
  }
  return pairs;
}

std::string MapFile(std::vector<std::pair<std::string, std::string>> pairs, bool shuffled) {
  std::sort(pairs.begin(), pairs.end());
  if (shuffled) std::shuffle(pairs.begin(), pairs.end(), std::mt19937(11));
  // "\x04" stands apart from "DMap" because a hex escape takes every hex digit after it and would
  // swallow the 'D'. The pair count must match the pairs appended below.
  std::string bytes = std::string("\x04") + "DMap" + Int(1) + Int(1) + Int(static_cast<std::int32_t>(pairs.size()));
  for (const auto& [k, v] : pairs) bytes += Str(k) + Str(v);
  return bytes;
}

void ReadWordIndex(benchmark::State& state, bool shuffled) {
  veridon::RegisterContainerClasses();
  const std::string bytes = MapFile(WordIndexPairs(static_cast<std::size_t>(state.range(0))), shuffled);
  for (auto _ : state) {
    // A new chain of streams per pass, so each pass parses from the first byte; the file bytes are
    // built once, outside the timing.
    veridon::TMemoryStream file(bytes);
    veridon::TBufferedInputStream buffered(&file, false);
    veridon::TObjStream stream(&buffered, false, 0);
    auto object = stream.ReadOwnedObject();
    benchmark::DoNotOptimize(object.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_ReadSortedWordIndex(benchmark::State& state) { ReadWordIndex(state, false); }
void BM_ReadShuffledWordIndex(benchmark::State& state) { ReadWordIndex(state, true); }

void BM_WriteWordIndex(benchmark::State& state) {
  veridon::RegisterContainerClasses();
  veridon::DMap map;
  // The keys arrive in ascending order, and filling the map is not timed.
  for (auto& [k, v] : WordIndexPairs(static_cast<std::size_t>(state.range(0)))) {
    map.Insert(StreamValue::FromString(k), StreamValue::FromString(v));
  }
  for (auto _ : state) {
    veridon::TMemoryStream sink;
    veridon::TObjStream stream(&sink, false, 0);
    stream.WriteObject(&map);
    benchmark::DoNotOptimize(sink.Data().data());
  }
}

void BM_FindInWordIndex(benchmark::State& state) {
  veridon::DMap map;
  auto pairs = WordIndexPairs(300000);
  for (auto& [k, v] : pairs) map.Insert(StreamValue::FromString(k), StreamValue::FromString(v));
  std::size_t i = 0;
  for (auto _ : state) {
    // Every lookup is for a key that exists.
    benchmark::DoNotOptimize(map.FindValue(pairs[i].first));
    // 7919 shares no factor with 300000, so the steps 0, 7919, 15838 and so on visit every pair
    // once before repeating, and neighbouring lookups are far apart.
    i = (i + 7919) % pairs.size();
  }
}

BENCHMARK(BM_ReadSortedWordIndex)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadShuffledWordIndex)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWordIndex)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInWordIndex);

}  // namespace

BENCHMARK_MAIN();
