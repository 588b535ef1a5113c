/*
 * Turns per-page word sets into an inverted index. Places, the positions of pages in `numbers`,
 * are gathered into hash maps, and the maps are merged into the first one. Words at or above the
 * stop threshold are split off, and the rest get their page numbers joined into one string.
 * BuildWordIndex runs the same path with a single part on one thread.
 */
#include "tools/mastering/word_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/mastering/parallel.h"

namespace veridon::edition {

// The set holds a word once, so a page adds its place once and a list's length is the word's page
// count. Call it with ascending places: a lone part is not sorted later.
void AddPageWords(WordPages& part, std::uint32_t place, const std::set<std::string>& words) {
  for (const std::string& w : words) part[w].push_back(place);
}

WordIndexData FinishWordIndex(std::vector<WordPages>& parts, const std::vector<std::string>& numbers,
                              std::vector<std::pair<std::string, std::string>> titles, double stopShare,
                              unsigned threads) {
  // There must be at least one part, even an empty one; the others are merged into it.
  WordPages& all = parts[0];
  for (std::size_t p = 1; p < parts.size(); ++p) {
    for (auto it = parts[p].begin(); it != parts[p].end();) {
      // Taken before extract(), which invalidates `it`; the node then moves over without copying
      // its word or list.
      const auto next = std::next(it);
      const auto into = all.find(it->first);
      if (into == all.end()) {
        all.insert(parts[p].extract(it));
      } else {
        into->second.insert(into->second.end(), it->second.begin(), it->second.end());
      }
      it = next;
    }
    WordPages().swap(parts[p]);
  }
  // The share of the pages from which on a word is a stop word, at least one
  // page; the small allowance keeps 0.8 * 300 at 240.
  const double threshold = std::max(1.0, std::ceil(stopShare * static_cast<double>(numbers.size()) - 1e-9));
  std::vector<WordPages::value_type*> entries;
  entries.reserve(all.size());
  for (auto& e : all) entries.push_back(&e);
  std::vector<std::string> lists(entries.size());
  // Not vector<bool>: its packed bits would make threads that set neighbouring entries write the
  // same byte.
  std::vector<char> stop(entries.size(), 0);
  constexpr std::size_t kRun = 256;  // words per work item
  // Rounded up so that a short last run counts: 600 words give 3 runs, the last covering 512 to
  // 599. A run writes only its own slots of `lists` and `stop`, so no lock is needed.
  ParallelFor((entries.size() + kRun - 1) / kRun, threads, [&](std::size_t run) {
    for (std::size_t k = run * kRun; k < std::min(entries.size(), (run + 1) * kRun); ++k) {
      std::vector<std::uint32_t>& places = entries[k]->second;
      if (static_cast<double>(places.size()) >= threshold) {
        stop[k] = 1;
        continue;
      }
      // Each part's places ascend; together they are put in order.
      if (parts.size() > 1) std::sort(places.begin(), places.end());
      std::string& list = lists[k];
      // The numbers are joined with no separator.
      for (std::uint32_t place : places) list += numbers[place];
    }
  });
  WordIndexData index;
  index.titles = std::move(titles);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (stop[k]) {
      index.stopWords.push_back(entries[k]->first);
    } else {
      index.words.emplace_back(entries[k]->first, std::move(lists[k]));
    }
  }
  // Byte order, as the index's maps compare their keys.
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::sort(index.words.begin(), index.words.end(), byKey);
  std::sort(index.titles.begin(), index.titles.end(), byKey);
  std::sort(index.stopWords.begin(), index.stopWords.end());
  return index;
}

WordIndexData BuildWordIndex(const std::vector<std::pair<std::string, PageText>>& pages, double stopShare) {
  std::vector<std::string> numbers;
  std::vector<std::pair<std::string, std::string>> titles;
  std::vector<WordPages> parts(1);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    numbers.push_back(pages[i].first);
    titles.emplace_back(pages[i].first, pages[i].second.title);
    AddPageWords(parts[0], static_cast<std::uint32_t>(i), pages[i].second.words);
  }
  return FinishWordIndex(parts, numbers, std::move(titles), stopShare, 1);
}

}  // namespace veridon::edition
