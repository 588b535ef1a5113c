// How looking up a CD's paths and walking its tree grow with folder depth: a
// chain of folders "d\d\...", one file at each level, as a CD nested that deep
// would hold. Per level the cost should stay about the same (the keys
// themselves grow with depth, so the total grows a little faster than the
// depth).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "verify/cdwalk.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for the chains, removed at the end of the program.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "veridon-bench-verify-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Chain {
  std::string root;               // Windows-1252 system path
  std::vector<std::string> keys;  // the files' CD paths, in the manifest's (byte) order
};

const Chain& ChainOf(int depth) {
  static Scratch scratch;
  static std::map<int, Chain> chains;
  auto [it, added] = chains.try_emplace(depth);
  if (!added) return it->second;
  const fs::path root = scratch.path() / ("depth" + std::to_string(depth));
  fs::path folder = root;
  std::string key;
  for (int level = 0; level < depth; ++level) {
    folder /= "d";
    key += level == 0 ? "d" : "\\d";
    fs::create_directories(folder);
    std::ofstream(folder / "f.txt") << level;
    it->second.keys.push_back(key + "\\f.txt");
  }
  // "d\d\f.txt" sorts before "d\f.txt": the deepest file comes first.
  std::sort(it->second.keys.begin(), it->second.keys.end());
  it->second.root = veridon::Utf8ToAnsi(root.string());
  return it->second;
}

void BM_LookupEveryFileOfADeepChain(benchmark::State& state) {
  const Chain& chain = ChainOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    veridon::CdLookup lookup(chain.root);
    for (const std::string& key : chain.keys) benchmark::DoNotOptimize(lookup.Kind(key));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LookupEveryFileOfADeepChain)->RangeMultiplier(2)->Range(250, 2000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WalkADeepChain(benchmark::State& state) {
  const Chain& chain = ChainOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(veridon::WalkCdTree(chain.root));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WalkADeepChain)->RangeMultiplier(2)->Range(250, 2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
