// The two mastering verbs of the light veridon-cd. Mastering and the sample
// edition need cairo, libxml2, the image libraries and what they pull in (some
// thirty shared libraries); loading them is a good part of the time of a
// search, whose process needs none of them. So veridon-cd is built without
// them, and its sample and master verbs, after their command line was read
// and checked, run the same command line in veridon-cd-master, the full
// program: beside veridon-cd in the build folder, in libexec when installed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tools/mastering/disc_image.h"
#include "tools/mastering/master.h"
#include "tools/mastering/sample_edition.h"

namespace veridon::edition {
namespace {

[[noreturn]] void RunFullProgram() {
  // The command line exactly as given, from the kernel's copy of it.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t end = line.find('\0', pos);
    args.push_back(line.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || args.empty()) throw std::runtime_error("cannot read the command line to run veridon-cd-master");
  std::filesystem::path full = self.parent_path() / "veridon-cd-master";
  if (!std::filesystem::exists(full, error)) full = (self.parent_path() / VERIDON_MASTER_RELATIVE).lexically_normal();
  ReplaceProcess(full, args);
}

}  // namespace

void MasterCd(const std::filesystem::path&, const std::filesystem::path&, const std::filesystem::path&,
              const MasterOptions&) {
  RunFullProgram();
}

void MakeSampleEdition(const std::filesystem::path&, const SampleOptions&) { RunFullProgram(); }

// Images are read in the full program, which links the ISO 9660 library.
std::unique_ptr<CdSource> OpenDiscImage(const std::filesystem::path&, DiscTree) { RunFullProgram(); }

std::string_view DiscTreeName(DiscTree) { return {}; }

}  // namespace veridon::edition
