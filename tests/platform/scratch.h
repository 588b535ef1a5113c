// A scratch folder for one test: created empty, made the current directory
// (the CD root of the test), removed with everything in it afterwards.
// TmpDirOverride comes with it from support/temp_folder.h.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace veridon::test {

class ScratchDir {
 public:
  ScratchDir() { std::filesystem::current_path(folder_.path()); }

  const std::filesystem::path& root() const { return folder_.path(); }

  // Writes a file (native relative path with "/"), creating its folders.
  std::filesystem::path Write(const std::filesystem::path& rel, std::string_view bytes = "x") const {
    const std::filesystem::path p = root() / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  void Mkdir(const std::filesystem::path& rel) const { std::filesystem::create_directories(root() / rel); }

  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  TempFolder folder_;
  CurrentDirRestorer restorer_;  // made after the folder, so gone before it
};

}  // namespace veridon::test
