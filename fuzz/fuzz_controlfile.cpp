// The verification from the control file on: any bytes as a CD's
// "registry.sig", decoded with the CD's key file, unpacked into the temporary
// folder, the manifest read and checked. The temporary folder is the scratch
// folder's own and is emptied after each run.
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/state.h"
#include "formats/Containers.h"
#include "fuzz/fuzz_cd.h"
#include "fuzz/scratch.h"
#include "verify/autorun_check.h"

namespace {

std::filesystem::path tempRoot;
std::filesystem::path cdRoot;

}  // namespace

// libzip 1.7 loses a few hundred bytes inside zip_fopen_index_encrypted when
// it refuses an entry (a wrong password check byte); no handle comes back that
// could free them. That is its own leak, not the reader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libzip.so\n"; }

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
  // Whatever the run left in the temporary folder goes before the next one.
  for (const auto& entry : std::filesystem::directory_iterator(tempRoot)) {
    for (const auto& left : std::filesystem::directory_iterator(entry.path())) {
      std::error_code ignored;
      std::filesystem::remove_all(left.path(), ignored);
    }
  }
  return 0;
}
