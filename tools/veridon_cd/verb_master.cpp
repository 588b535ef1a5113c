// veridon-cd master SRC OUT --key KEY.pem [--iso FILE] [--force] [--stop-share S] [--threads N] [--program FILE]...
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/mastering/master.h"
#include "tools/veridon_cd/options.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

int RunMaster(const std::vector<std::string>& args) {
  edition::MasterOptions options;
  std::vector<std::string> positional;
  std::string key;
  const auto onOption = [&](const std::string& a, const std::string& v) {
    if (a == "--force") {
      options.force = true;
    } else if (a == "--key") {
      key = v;
    } else if (a == "--iso") {
      options.iso = v;
    } else if (a == "--program") {
      options.programs.emplace_back(v);
    } else {
      std::size_t used = 0;
      double number = 0;
      try {
        number = std::stod(v, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != v.size()) throw UsageError{a + " needs a number, not '" + v + "'"};
      if (a == "--stop-share") {
        if (!(number > 0 && number <= 1)) throw UsageError{"--stop-share must be above 0 and at most 1"};
        options.stopShare = number;
      } else {
        if (number < 1 || number > 1024 || number != static_cast<unsigned>(number)) {
          throw UsageError{"--threads must be a whole number from 1 to 1024"};
        }
        options.threads = static_cast<unsigned>(number);
      }
    }
  };
  ScanArgs(args, {"--key", "--iso", "--stop-share", "--threads", "--program"}, {"--force"}, onOption,
           [&](const std::string& a) { positional.push_back(a); });
  if (positional.size() != 2) throw UsageError{"needs the source folder and the CD root"};
  if (key.empty()) throw UsageError{"needs --key KEY.pem"};
  if (isatty(2)) {
    options.progress = [](std::string_view step, std::size_t done, std::size_t total) {
      std::fprintf(stderr, "\rmaster: %-8.*s %zu of %zu\x1b[K", static_cast<int>(step.size()), step.data(), done,
                   total);
      if (done == total) std::fprintf(stderr, "\n");
    };
  }
  edition::MasterCd(positional[0], positional[1], key, options);
  // The autorun files start the menu from the disc's root; a disc without the
  // program starts only an installed one (Linux) or nothing (Windows).
  const std::filesystem::path src(positional[0]);
  if (options.programs.empty() && !std::filesystem::exists(src / "veridon") &&
      !std::filesystem::exists(src / "veridon.exe")) {
    std::fprintf(stderr,
                 "master: note: no menu program (veridon, veridon.exe) at the root of the source; "
                 "the disc's autorun files will find none on it\n");
  }
  return 0;
}

const VerbRegistration kRegistration({
    "master",
    "master SRC OUT --key KEY.pem [--iso FILE] [--force] [--stop-share S] [--threads N] [--program FILE]...",
    "builds the CD root OUT from the source tree SRC: indexes, data archive, signed manifest; "
    "--program puts a menu program (veridon.exe, veridon) at its root in place of the source's",
    &RunMaster,
});

}  // namespace
}  // namespace veridon::cd
