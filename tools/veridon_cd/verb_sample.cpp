// veridon-cd sample OUT [--proclamations N] [--seed S] [--threads N]
#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal.h"
#include "tools/mastering/sample_edition.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

VerbRun DefineSample(cli::Command& line) {
  struct Args {
    std::string out;
    edition::SampleOptions options;
  };
  // Owned jointly with the closure below, since parsing fills these fields after DefineSample
  // returns. Options that are not given keep the defaults of SampleOptions.
  auto a = std::make_shared<Args>();
  line.Argument("OUT", a->out, "the folder to write the source tree into")
      .Number("--proclamations", a->options.proclamations, {1, 9999}, "N",
              "how many proclamations (default 300)")
      .Number("--seed", a->options.seed, {0, UINT64_MAX}, "S",
              "the seed of the texts (default 1); the same N and seed give the same tree")
      .Number("--threads", a->options.threads, {1, 1024}, "N", "threads to write with (default: one per core)");
  return [a] {
    // With stderr redirected no callback is set, which keeps the carriage returns out of the file.
    if (IsTerminal(StandardStream::Error)) {
      a->options.progress = [](std::size_t done, std::size_t total) {
        // The carriage return overwrites the previous count in place. Nothing needs erasing as
        // long as `done` grows and `total` stays the same, because the text then never gets
        // shorter.
        std::fprintf(stderr, "\rsample: %zu of %zu files", done, total);
        if (done == total) std::fprintf(stderr, "\n");
      };
    }
    edition::MakeSampleEdition(a->out, a->options);
    return cli::kExitSuccess;
  };
}

}  // namespace

const Verb kSampleVerb{"sample", "sample OUT [--proclamations N] [--seed S] [--threads N]",
                       "writes the source tree of a sample edition (default 300 proclamations, seed 1)",
                       &DefineSample};

}  // namespace veridon::cd
