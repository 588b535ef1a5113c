// The ZIP reader opens the data archive from the CD: any bytes may be there.
// Every entry is extracted into a scratch folder; nothing may be written
// anywhere else, and nothing but whole entries may be left behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch.h"
#include "platform/zip_reader.h"

namespace {

// The scratch folder with an empty "out" folder in it; removed at exit.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path& dir = [] () -> const std::filesystem::path& {
    const std::filesystem::path& scratch = veridon::fuzz::Scratch("fuzz_zip");
    std::filesystem::create_directory(scratch / "out");
    return scratch;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path archive = Scratch() / "data.zip";
  const std::filesystem::path out = Scratch() / "out";
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  veridon::TAbUnZipper unzip;
  unzip.SetBaseDirectory(out.string());
  try {
    unzip.SetFileName(archive.string());
  } catch (const veridon::EZipError&) {
    return 0;
  }
  for (const std::string& name : unzip.EntryNames()) {
    (void)unzip.FindFile(name);
    unzip.ExtractFile(name);
  }
  unzip.SetPassword("pexin-marvol");
  try {
    unzip.ExtractFiles("*.*");
  } catch (const veridon::EZipError&) {
  }
  unzip.SetFileName("");
  // Only the archive and the output folder; the output folder holds no
  // folders and no half-written temporary files.
  for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
    if (entry.path() != archive && entry.path() != out) __builtin_trap();
  }
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    if (!entry.is_regular_file() || entry.path().filename().string().rfind(".veridon-extract-", 0) == 0) {
      __builtin_trap();
    }
    std::filesystem::remove(entry.path());
  }
  return 0;
}
