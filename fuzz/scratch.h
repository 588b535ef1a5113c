// A scratch folder of the fuzz target's own, created on first use and removed
// with everything in it when the process exits normally (libFuzzer ends a
// timed run with exit()).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace veridon::fuzz {

inline const std::filesystem::path& Scratch(const char* name) {
  static const std::filesystem::path dir = [name] {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    static std::filesystem::path removeAtExit;
    removeAtExit = tmpl;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

// Runs one input inside a folder (the CD paths of the code under test are
// relative to the current directory) and returns to where the process was,
// so that libFuzzer's own relative paths keep their meaning.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : back_(open(".", O_RDONLY | O_DIRECTORY)) {
    if (back_ < 0 || chdir(folder.c_str()) != 0) abort();
  }
  ~InFolder() {
    if (fchdir(back_) != 0) abort();
    close(back_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int back_;
};

}  // namespace veridon::fuzz
