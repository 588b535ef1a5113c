// CD paths as a manifest, the menu or a user names them: resolution ignoring
// letter case against a small CD tree, the path's parts, and the masks of
// FindFiles. The input is a path, a line feed and a mask.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/scratch.h"
#include "platform/cdpath.h"

namespace {

const std::filesystem::path& MakeCdTree() {
  const std::filesystem::path& root = veridon::fuzz::Scratch("fuzz_cdpath");
  std::filesystem::create_directories(root / "07_HTML" / "IMAGES");
  std::filesystem::create_directories(root / "09_data" / "Images");
  for (const char* file : {"07_HTML/IMAGES/topleft.gif", "07_HTML/themen.tab", "09_data/kw.od",
                           "09_data/Images/kw_top01.gif", "\xC3\x84gypten.pdf", "registry.sig"}) {
    std::ofstream(root / file) << "x";
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path& root = MakeCdTree();
  const veridon::fuzz::InFolder inCd(root);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view path = input.substr(0, split);
  const std::string_view mask = split == std::string_view::npos ? std::string_view("*.*") : input.substr(split + 1);

  (void)veridon::ResolvePath(path);
  const bool file = veridon::FileExists(path);
  const bool folder = veridon::DirectoryExists(path);
  if (file && folder) __builtin_trap();
  // The verification's lookup finds what ResolvePath finds, for every path
  // that stays inside the CD (the tree holds only files and folders).
  {
    veridon::CdLookup lookup;
    const veridon::CdEntryKind kind = lookup.Kind(path);
    if (!veridon::CdPathStaysInside(path)) {
      if (kind != veridon::CdEntryKind::Outside) __builtin_trap();
    } else if ((kind == veridon::CdEntryKind::File) != file || (kind == veridon::CdEntryKind::Folder) != folder) {
      __builtin_trap();
    }
    if (lookup.Kind(path) != kind) __builtin_trap();  // asked again, from what it kept
  }
  if (veridon::ExtractFilePath(path) + veridon::ExtractFileName(path) != path) __builtin_trap();
  (void)veridon::SameFile(path, mask);

  const std::string name = veridon::ExtractFileName(path);
  if (!veridon::MatchesMask(name, "*") || !veridon::MatchesMask(name, "*.*")) __builtin_trap();
  if (name.find_first_of("*?") == std::string::npos && !veridon::MatchesMask(name, name)) __builtin_trap();
  (void)veridon::MatchesMask(name, mask);
  for (const std::string& found : veridon::FindFiles(mask)) {
    if (!veridon::MatchesMask(found, veridon::ExtractFileName(mask))) __builtin_trap();
  }
  return 0;
}
