// The verification from the control file on: any bytes as a CD's
// "registry.sig", decoded with the CD's key file, unpacked into the temporary
// folder, the manifest read and checked. The temporary folder is the scratch
// folder's own; a run must leave nothing in it.
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/state.h"
#include "formats/Containers.h"
#include "fuzz/fuzz_cd.h"
#include "fuzz/scratch.h"
#include "verify/autorun_check.h"

namespace {

std::filesystem::path tempRoot;
std::filesystem::path cdRoot;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path& scratch = veridon::fuzz::Scratch("fuzz_controlfile");
  veridon::fuzz::WriteSeedIfAsked("cd.sig", veridon::fuzz::ControlFileBytes(scratch));
  veridon::RegisterContainerClasses();
  tempRoot = scratch / "tmp";
  std::filesystem::create_directories(tempRoot);
  setenv("TMPDIR", tempRoot.c_str(), 1);
  cdRoot = scratch / "cd";
  veridon::fuzz::WriteCd(cdRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const veridon::fuzz::InFolder inCd(cdRoot);
  std::ofstream("registry.sig", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  veridon::InstallationFailed.store(false);
  veridon::TCheckInstallation run(nullptr);
  run.Execute();
  // A run leaves nothing in the temporary folder, whatever the control file.
  for (const auto& entry : std::filesystem::directory_iterator(tempRoot)) {
    if (!std::filesystem::is_empty(entry.path())) __builtin_trap();
  }
  return 0;
}
