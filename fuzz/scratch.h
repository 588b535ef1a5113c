// A scratch folder of the fuzz target's own, "<name>-<pid>-XXXXXX" in the
// temporary folder, created on first use and removed with everything in it
// when the process exits normally (libFuzzer ends a timed run with exit()).
// A run that ends otherwise (a finding, an interrupt: libFuzzer then leaves
// at once) leaves its folder; the next run of the target removes the folders
// whose process is gone.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace veridon::fuzz {

// The process id in a scratch folder's name "<name>-<pid>-XXXXXX", or 0.
inline pid_t OwnerOf(const std::string& folderName, const std::string& name) {
  const std::string prefix = name + "-";
  if (folderName.rfind(prefix, 0) != 0) return 0;
  const std::size_t dash = folderName.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || folderName.size() != dash + 7) return 0;
  const std::string digits = folderName.substr(prefix.size(), dash - prefix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return 0;
  return static_cast<pid_t>(std::atol(digits.c_str()));
}

inline void RemoveLeftovers(const std::filesystem::path& temp, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    const pid_t owner = OwnerOf(entry.path().filename().string(), name);
    if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to judge
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

inline const std::filesystem::path& Scratch(const char* name) {
  static const std::filesystem::path dir = [name] {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    RemoveLeftovers(temp, name);
    std::string tmpl = (temp / (std::string(name) + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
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
