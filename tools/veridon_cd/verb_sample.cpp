// veridon-cd sample OUT [--proclamations N] [--seed S] [--threads N]
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/mastering/sample_edition.h"
#include "tools/veridon_cd/options.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

std::uint64_t ParseNumber(const std::string& text, const char* option) {
  std::size_t used = 0;
  unsigned long long v = 0;
  try {
    v = std::stoull(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || text[0] == '-') {
    throw UsageError{std::string(option) + " needs a whole number, not '" + text + "'"};
  }
  return v;
}

int RunSample(const std::vector<std::string>& args) {
  edition::SampleOptions options;
  std::string out;
  const auto onOption = [&](const std::string& a, const std::string& value) {
    const std::uint64_t v = ParseNumber(value, a.c_str());
    if (a == "--seed") {
      options.seed = v;
    } else if (a == "--threads") {
      if (v < 1 || v > 1024) throw UsageError{"--threads must be 1 to 1024"};
      options.threads = static_cast<unsigned>(v);
    } else {
      if (v < 1 || v > 9999) throw UsageError{"--proclamations must be 1 to 9999"};
      options.proclamations = static_cast<int>(v);
    }
  };
  ScanArgs(args, {"--proclamations", "--seed", "--threads"}, {}, onOption, [&](const std::string& a) {
    if (!out.empty()) throw UsageError{"more than one output folder"};
    out = a;
  });
  if (out.empty()) throw UsageError{"no output folder"};
  if (isatty(2)) {
    options.progress = [](std::size_t done, std::size_t total) {
      std::fprintf(stderr, "\rsample: %zu of %zu files", done, total);
      if (done == total) std::fprintf(stderr, "\n");
    };
  }
  edition::MakeSampleEdition(out, options);
  return 0;
}

const VerbRegistration kRegistration({
    "sample",
    "sample OUT [--proclamations N] [--seed S] [--threads N]",
    "writes the source tree of a sample edition (default 300 proclamations, seed 1)",
    &RunSample,
});

}  // namespace
}  // namespace veridon::cd
