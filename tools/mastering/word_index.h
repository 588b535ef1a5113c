// The word index built from the words of the pages, gathered on several
// threads (master.h has the whole index and BuildWordIndex).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/mastering/master.h"

namespace veridon::edition {

// The pages on which each word stands, by their places in the list of
// pages: the part that one thread gathered, each word's places ascending.
using WordPages = std::unordered_map<std::string, std::vector<std::uint32_t>>;

void AddPageWords(WordPages& part, std::uint32_t place, const std::set<std::string>& words);

// The word index from the parts of all threads (emptied on the way), the
// number of each place in `numbers`, the titles by number: each word's number
// list in page order, and the words of at least the stop share of the pages
// set apart as stop words. The lists are built on `threads` threads.
WordIndexData FinishWordIndex(std::vector<WordPages>& parts, const std::vector<std::string>& numbers,
                              std::vector<std::pair<std::string, std::string>> titles, double stopShare,
                              unsigned threads);

}  // namespace veridon::edition
