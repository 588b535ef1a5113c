// The full-text search over the largest sample edition (9,999 proclamations):
// the first search of a process (reading the three index files included) and
// warm searches of one, two and three words.
//
// Two CDs, both made once and kept in the build folder: the sample edition,
// mastered with veridon-cd (keygen, sample --proclamations 9999, master), and
// a CD whose word index has the size of a real edition's, 300,000 words with
// Zipf-like number lists, written directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bench/synthetic_words.h"
#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "platform/debuglog.h"
#include "search/indexes.h"
#include "search/query.h"

namespace fs = std::filesystem;

namespace veridon {
namespace {

const fs::path kBenchDir = fs::path(VERIDON_BINARY_DIR) / "bench-search";

bool Run(const std::string& command) {
  std::cerr << "bench_search: " << command << "\n";
  return std::system(command.c_str()) == 0;
}

// The sample edition mastered by veridon-cd; empty when that fails.
fs::path MasteredCd() {
  const fs::path cd = kBenchDir / "cd";
  if (fs::exists(cd / "09_data" / "kw.od")) return cd;
  const std::string tool = (fs::path(VERIDON_BINARY_DIR) / "tools" / "veridon-cd").string();
  if (std::system((tool + " --help | grep -q '^  master '").c_str()) != 0) return {};
  const fs::path key = kBenchDir / "key.pem";
  const fs::path src = kBenchDir / "src";
  fs::create_directories(kBenchDir);
  fs::remove_all(src);
  fs::remove_all(cd);
  if ((fs::exists(key) || Run(tool + " keygen '" + key.string() + "'")) &&
      Run(tool + " sample '" + src.string() + "' --proclamations 9999 --threads 4") &&
      Run(tool + " master '" + src.string() + "' '" + cd.string() + "' --key '" + key.string() + "' --threads 4") &&
      fs::exists(cd / "09_data" / "kw.od")) {
    return cd;
  }
  return {};
}

using bench::SplitMix;
using bench::SyntheticWords;

std::string Number(unsigned n) {
  std::string s = std::to_string(n);
  return std::string(4 - s.size(), '0') + s;
}

// An index of the sample edition's size, written with the object stream.
fs::path SyntheticCd() {
  const fs::path cd = kBenchDir / "synthetic-cd";
  if (fs::exists(cd / "09_data" / "kws.od")) return cd;
  fs::create_directories(cd / "09_data");
  constexpr unsigned kProclamations = 9999;
  constexpr unsigned kWords = 300000;
  std::uint64_t state = 20240601;
  std::vector<std::string> words = SyntheticWords(state, kWords);
  // Ranks in a random order, so that frequent words are spread over the keys.
  std::vector<std::size_t> rank(words.size());
  for (std::size_t i = 0; i < rank.size(); ++i) rank[i] = i;
  for (std::size_t i = rank.size(); i > 1; --i) std::swap(rank[i - 1], rank[SplitMix(state) % i]);
  DMap index;  // keys in ascending order: each insert appends
  std::vector<bool> in(kProclamations + 1);
  for (std::size_t w = 0; w < words.size(); ++w) {
    // Zipf-like: the word of rank r occurs in about 20000 / (r + 1) proclamations, at least one.
    const auto count = static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(kProclamations / 2, 20000 / (rank[w] + 1))));
    std::fill(in.begin(), in.end(), false);
    for (unsigned i = 0; i < count; ++i) in[1 + SplitMix(state) % kProclamations] = true;
    std::string list;
    for (unsigned n = 1; n <= kProclamations; ++n)
      if (in[n]) list += Number(n);
    index.Insert(StreamValue::FromString(words[w]), StreamValue::FromString(std::move(list)));
  }
  DMap titles;
  for (unsigned n = 1; n <= kProclamations; ++n)
    titles.Insert(StreamValue::FromString(Number(n)), StreamValue::FromString("Proclamation " + std::to_string(n)));
  DSet stop;
  stop.Add(std::string("UND"));
  TObjStream::WriteObjectToFile((cd / "09_data" / "kw.od").string(), &index, 0);
  TObjStream::WriteObjectToFile((cd / "09_data" / "kwt.od").string(), &titles, 0);
  TObjStream::WriteObjectToFile((cd / "09_data" / "kws.od").string(), &stop, 0);
  return cd;
}

// Query words: whole keys among the most frequent ones (by the length of
// their number lists), as a reader would type common words.
std::vector<std::string> QueryWords() {
  std::vector<std::pair<std::size_t, std::string>> byFrequency;
  for (std::size_t k = 0; k < WordIndex.Size(); ++k)
    byFrequency.emplace_back(WordIndex.Value(k).size(), std::string(WordIndex.Key(k)));
  std::sort(byFrequency.begin(), byFrequency.end(), std::greater<>());
  std::vector<std::string> words;
  for (std::size_t rank : {40, 80, 160}) words.push_back(byFrequency[std::min(rank, byFrequency.size() - 1)].second);
  return words;
}

// The two CDs: 0, the sample edition mastered by veridon-cd (9,999
// proclamations; its vocabulary gives some ten thousand keys); 1, a written
// index of 300,000 keys, the size a real edition's word index reaches.
const fs::path& CdPath(std::int64_t which) {
  static const fs::path sample = [] {
    RegisterContainerClasses();
    fs::path mastered = MasteredCd();
    if (mastered.empty()) std::cerr << "bench_search: veridon-cd could not master the sample edition\n";
    return mastered;
  }();
  static const fs::path large = [] {
    RegisterContainerClasses();
    return SyntheticCd();
  }();
  return which == 0 ? sample : large;
}

// Enters the CD and loads its indexes (once per CD).
bool EnterCd(benchmark::State& state) {
  const fs::path& cd = CdPath(state.range(0));
  if (cd.empty()) {
    state.SkipWithError("no CD");
    return false;
  }
  if (fs::current_path() != cd) {
    fs::current_path(cd);
    ReleaseSearchIndexes();
  }
  if (!TryLoadSearchIndexes().empty() || !WordIndex) {
    state.SkipWithError("indexes not readable");
    return false;
  }
  return true;
}

std::string Label(std::string_view text) { return AnsiToUtf8(text); }

void BM_FirstSearch(benchmark::State& state) {
  if (!EnterCd(state)) return;
  const std::string word = QueryWords().front();
  for (auto _ : state) {
    ReleaseSearchIndexes();
    if (!TryLoadSearchIndexes().empty()) {
      state.SkipWithError("indexes not readable");
      return;
    }
    benchmark::DoNotOptimize(RunFulltextSearch(word));
  }
  state.SetLabel(Label(word));
  state.counters["keys"] = static_cast<double>(WordIndex.Size());
}
BENCHMARK(BM_FirstSearch)->ArgName("cd")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WarmSearch(benchmark::State& state) {
  if (!EnterCd(state)) return;
  const std::vector<std::string> words = QueryWords();
  std::string text;
  for (int i = 0; i < state.range(1); ++i) text += (i ? " " : "") + words[static_cast<std::size_t>(i)];
  std::size_t lines = 0;
  for (auto _ : state) {
    const FulltextOutcome outcome = RunFulltextSearch(text);
    lines = outcome.lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.SetLabel(Label(text));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WarmSearch)->ArgNames({"cd", "words"})->ArgsProduct({{0, 1}, {1, 2, 3}})->Unit(benchmark::kMillisecond);

// The worst case: a one-letter word that most keys contain, with one
// diagnostic message per matching key. transport 0: the channel's real
// transport (no viewer running); 1: a transport that drops every record (the
// cost of building the messages); 2: no transport (the scan alone).
class DroppingTransport : public DebugTransport {
 public:
  void Send(const DebugRecord&) override {}
};

void BM_WarmSearchOneLetter(benchmark::State& state) {
  if (!EnterCd(state)) return;
  std::shared_ptr<DebugTransport> previous;
  const bool replace = state.range(1) != 0;
  if (replace) {
    previous = DebugLog.SetTransport(state.range(1) == 1 ? std::make_shared<DroppingTransport>() : nullptr);
  }
  for (auto _ : state) benchmark::DoNotOptimize(RunFulltextSearch("e"));
  if (replace) DebugLog.SetTransport(previous);
  state.counters["keys"] = static_cast<double>(WordIndex.Size());
}
BENCHMARK(BM_WarmSearchOneLetter)
    ->ArgNames({"cd", "transport"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veridon

BENCHMARK_MAIN();
