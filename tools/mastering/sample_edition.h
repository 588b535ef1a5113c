// The sample edition: the source tree of a complete CD, written from the
// program's own vocabulary (see cd_tree.h for the tree).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veridon::edition {

struct SampleOptions {
  int proclamations = 300;  // 1 to 9999
  std::uint64_t seed = 1;
  unsigned threads = 0;  // 0: one per core
  // Called now and then with the number of proclamations written so far.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct Proclamation {
  std::string number;  // "0182", "0231a"
  std::string title;
  std::string given;   // the line with place and date
  std::vector<std::string> paragraphs;
};

// The numbers of an edition of `count` proclamations, ascending in byte
// order: spread over 0001 to 9999, 0182 always among them, about one in
// twenty a second or third part with the suffix "a" or "b".
std::vector<std::string> ProclamationNumbers(int count, std::uint64_t seed);

// The text of one proclamation; the same number and seed give the same text.
Proclamation MakeProclamation(std::string_view number, std::uint64_t seed);

// The revelation page of a proclamation (Windows-1252 HTML).
std::string RevelationPage(const Proclamation& p);

// Writes the source tree into `out`, which must not exist or be empty.
// std::runtime_error on failure.
void MakeSampleEdition(const std::filesystem::path& out, const SampleOptions& options);

}  // namespace veridon::edition
