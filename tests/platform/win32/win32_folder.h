// A scratch folder for a Windows test, below the user's temporary folder,
// removed with everything in it; optionally made the current directory.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace veridon::test {

// Gives each object a folder of its own, named from the process id and a running number, so that
// neither parallel test programs nor several objects in one test collide. Write and Read work on
// raw bytes, and Read gives an empty string for a missing file. The destructor goes back to the
// earlier directory first, because Windows does not remove a folder that is a process's current
// one.
class Win32Folder {
 public:
  explicit Win32Folder(bool enter = false) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    path_ = std::filesystem::path(base) /
            (L"veridon-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    std::filesystem::create_directories(path_);
    if (enter) {
      before_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~Win32Folder() {
    // Errors go into a code that is ignored, so a file still in use cannot make the destructor
    // throw.
    std::error_code ec;
    if (!before_.empty()) std::filesystem::current_path(before_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  Win32Folder(const Win32Folder&) = delete;
  Win32Folder& operator=(const Win32Folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::filesystem::path& rel, std::string_view bytes = "x") const {
    const std::filesystem::path p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path before_;
};

}  // namespace veridon::test
