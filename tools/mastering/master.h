// Mastering: the CD root of an edition from its source tree (layout.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mastering/page_text.h"

namespace veridon::edition {

struct MasterOptions {
  // A word found in at least this share of the proclamations is a stop word.
  double stopShare = 0.8;
  // Also an ISO 9660 image with Joliet and Rock Ridge names (xorriso).
  std::filesystem::path iso;
  unsigned threads = 0;  // 0: one per core
  // An existing CD root (a folder that mastering wrote) and an existing image
  // may be replaced.
  bool force = false;
  // Menu programs to put at the disc's root, each under its own name, which
  // must be one the autorun files start ("veridon.exe", "veridon"); one
  // named here takes the place of the source root's file of that name.
  std::vector<std::filesystem::path> programs;
  // Called now and then: the step ("index", "archive", ...), items done, items in all.
  std::function<void(std::string_view step, std::size_t done, std::size_t total)> progress;
};

// Builds the CD root `out` from `src`, signing the manifest with the PEM key
// pair at `keyPem`. `out` must not exist (or be an empty folder, or with
// `force` a CD root); it is built in a temporary folder beside it and renamed
// into place when complete, so it never holds half a CD. Neither `out` nor the
// image may lie inside the source or be the key; the source may hold no link,
// no copy of the key, no private key and no empty PDF, and must have a theme
// table that the menu can use. EMasteringError for a fault of the source
// tree, EOutputError for an output that may not be written, each with the
// file named (UTF-8); other errors as they arise.
void MasterCd(const std::filesystem::path& src, const std::filesystem::path& out,
              const std::filesystem::path& keyPem, const MasterOptions& options = {});

// The index of a set of revelation pages, before it is written.
struct WordIndexData {
  std::vector<std::pair<std::string, std::string>> words;   // word -> number list, ascending words
  std::vector<std::pair<std::string, std::string>> titles;  // number -> title, ascending numbers
  std::vector<std::string> stopWords;                       // ascending
};

// Pages in ascending number order. A word in at least ceil(stopShare * pages)
// pages is a stop word and is left out of the word index.
WordIndexData BuildWordIndex(const std::vector<std::pair<std::string, PageText>>& pages, double stopShare);

}  // namespace veridon::edition
