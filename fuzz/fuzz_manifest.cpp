// The manifest checks on a decoded manifest: any object stream where the
// control archive's "registry.raw" is, checked against a small CD.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "fuzz/fuzz_cd.h"
#include "fuzz/scratch.h"
#include "verify/autorun_check.h"

namespace {

std::string manifestPath;
std::filesystem::path cdRoot;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  veridon::fuzz::WriteSeedIfAsked("cd.manifest", veridon::fuzz::ManifestBytes());
  veridon::RegisterContainerClasses();
  const std::filesystem::path& scratch = veridon::fuzz::Scratch("fuzz_manifest");
  manifestPath = (scratch / "registry.raw").string();
  cdRoot = scratch / "cd";
  veridon::fuzz::WriteCd(cdRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(manifestPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::unique_ptr<veridon::TObject> object;
  try {
    object = veridon::TObjStream::ReadObjectFromFile(manifestPath, 0);
  } catch (const std::exception&) {
    return 0;
  }
  auto* map = dynamic_cast<veridon::DMap*>(object.get());
  if (map == nullptr) return 0;
  object.release();
  const veridon::fuzz::InFolder inCd(cdRoot);
  veridon::TCheckInstallation run(nullptr);
  run.Manifest.reset(map);
  // Each check raises when a listed file cannot be opened.
  try {
    run.CheckCompleteFiles();
    run.CheckImportantFiles();
    run.CheckRandomFiles(50);
    run.CheckAllFiles();
  } catch (const std::exception&) {
  }
  return 0;
}
