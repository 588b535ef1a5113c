// The mastering's costly steps: writing the text of a proclamation, reading a
// revelation page for the index, building the word index, and the digests of
// the manifest.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/digest.h"
#include "tools/mastering/master.h"
#include "tools/mastering/page_text.h"
#include "tools/mastering/sample_edition.h"

namespace veridon::edition {
namespace {

void BM_MakeProclamation(benchmark::State& state) {
  const auto numbers = ProclamationNumbers(9999, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(MakeProclamation(numbers[i++ % numbers.size()], 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeProclamation);

void BM_ReadPageText(benchmark::State& state) {
  std::vector<std::string> pages;
  for (const auto& n : ProclamationNumbers(64, 1)) pages.push_back(RevelationPage(MakeProclamation(n, 1)));
  InitHtmlParser();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& page = pages[i++ % pages.size()];
    bytes += page.size();
    benchmark::DoNotOptimize(ReadPageText(page, "page"));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadPageText);

// The index of N pages, as mastering builds it after reading them.
void BM_BuildWordIndex(benchmark::State& state) {
  InitHtmlParser();
  std::vector<std::pair<std::string, PageText>> pages;
  for (const auto& n : ProclamationNumbers(static_cast<int>(state.range(0)), 1)) {
    pages.emplace_back(n, ReadPageText(RevelationPage(MakeProclamation(n, 1)), n));
  }
  for (auto _ : state) benchmark::DoNotOptimize(BuildWordIndex(pages, 0.8));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildWordIndex)->Arg(300)->Arg(9999)->Unit(benchmark::kMillisecond);

void BM_ManifestDigest(benchmark::State& state) {
  const std::string pdf(20 * 1024, 'x');  // about one proclamation PDF
  for (auto _ : state) benchmark::DoNotOptimize(MaskedDigestText(Md5Of(pdf), 0x5A));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_ManifestDigest);

}  // namespace
}  // namespace veridon::edition

BENCHMARK_MAIN();
