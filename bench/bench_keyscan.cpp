// The substring search over the word index's keys, warm, against SQLite FTS5
// with the trigram tokenizer over the same keys: for each index size and each
// query word, the time to find every key that contains the word and reach its
// number list. Synthetic indexes of 10,000 to 300,000 keys (a real edition's
// word index reaches 300,000), made in memory.
//
// Names: BM_Scan/<keys>/<query> (ours) and BM_Fts5/<keys>/<query>; bench/run
// reads them in pairs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/synthetic_words.h"
#include "formats/Containers.h"
#include "platform/ansi.h"
#include "search/indexes.h"

namespace veridon {
namespace {

using bench::SplitMix;
using bench::SyntheticWords;

std::string Number(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%04u", n);
  return text;
}

struct Fixture {
  DMap index;
  std::vector<std::string> queries;  // frequent, rare, absent
  std::unique_ptr<WordKeyScan> scan;
  std::unique_ptr<KeyBlockFilter> filter;  // as loading builds it: only for indexes large enough
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
};

// An index of `keys` words of 4 to 12 letters with Zipf-like number lists,
// the same words for the same size, and the FTS5 table of the same keys.
Fixture& FixtureOf(std::size_t keys) {
  static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[keys];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  Fixture& f = *slot;
  std::uint64_t state = 20240601 + keys;
  std::vector<std::string> words = SyntheticWords(state, keys);
  words.resize(keys);
  std::vector<std::size_t> rank(words.size());
  for (std::size_t i = 0; i < rank.size(); ++i) rank[i] = i;
  for (std::size_t i = rank.size(); i > 1; --i) std::swap(rank[i - 1], rank[SplitMix(state) % i]);
  constexpr unsigned kProclamations = 9999;
  std::string frequent, rare;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const auto count = static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(kProclamations / 2, 20000 / (rank[w] + 1))));
    std::vector<unsigned> numbers;
    for (unsigned i = 0; i < count; ++i) numbers.push_back(1 + static_cast<unsigned>(SplitMix(state) % kProclamations));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string list;
    for (unsigned n : numbers) list += Number(n);
    if (rank[w] == 40) frequent = words[w];
    if (rank[w] == keys / 2) rare = words[w];
    f.index.Insert(StreamValue::FromString(words[w]), StreamValue::FromString(std::move(list)));
  }
  f.queries = {frequent, rare, "QJXZQ"};  // no key holds "QJXZQ" (checked below)
  f.scan = std::make_unique<WordKeyScan>(f.index);
  if (keys >= KeyBlockFilter::kWorthFromKeys) f.filter = std::make_unique<KeyBlockFilter>(*f.scan);

  sqlite3_open(":memory:", &f.db);
  sqlite3_exec(f.db, "CREATE VIRTUAL TABLE kw USING fts5(word, numbers UNINDEXED, tokenize='trigram case_sensitive 1');"
               "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(f.db, "INSERT INTO kw(word, numbers) VALUES(?, ?)", -1, &insert, nullptr);
  for (const auto& entry : f.index) {
    const std::string word = AnsiToUtf8(entry.key.AsString());
    sqlite3_bind_text(insert, 1, word.data(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, entry.value.AsString().data(), static_cast<int>(entry.value.AsString().size()),
                      SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(f.db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(f.db, "SELECT numbers FROM kw WHERE kw MATCH ?", -1, &f.select, nullptr);
  return f;
}

void BM_Scan(benchmark::State& state, std::size_t keys, int query) {
  Fixture& f = FixtureOf(keys);
  const std::string& word = f.queries[static_cast<std::size_t>(query)];
  const auto& entries = f.index.Entries();
  std::size_t hits = 0, bytes = 0;
  for (auto _ : state) {
    hits = bytes = 0;
    f.scan->ForEachMatchingKey(
        word,
        [&](std::size_t k) {
          ++hits;
          bytes += entries[k].value.AsString().size();
        },
        f.filter.get());
    benchmark::DoNotOptimize(bytes);
  }
  if (query == 2 && hits != 0) state.SkipWithError("the absent word is in the index");
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_Fts5(benchmark::State& state, std::size_t keys, int query) {
  Fixture& f = FixtureOf(keys);
  const std::string phrase = "\"" + AnsiToUtf8(f.queries[static_cast<std::size_t>(query)]) + "\"";
  std::size_t hits = 0, bytes = 0;
  for (auto _ : state) {
    hits = bytes = 0;
    sqlite3_bind_text(f.select, 1, phrase.data(), static_cast<int>(phrase.size()), SQLITE_STATIC);
    while (sqlite3_step(f.select) == SQLITE_ROW) {
      ++hits;
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(f.select, 0));
    }
    sqlite3_reset(f.select);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

}  // namespace
}  // namespace veridon

int main(int argc, char** argv) {
  static const char* const kQueryNames[] = {"frequent", "rare", "absent"};
  for (std::size_t keys : {10000, 30000, 100000, 300000}) {
    for (int q = 0; q < 3; ++q) {
      const std::string suffix = "/" + std::to_string(keys) + "/" + kQueryNames[q];
      benchmark::RegisterBenchmark(("BM_Scan" + suffix).c_str(), veridon::BM_Scan, keys, q)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("BM_Fts5" + suffix).c_str(), veridon::BM_Fts5, keys, q)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
