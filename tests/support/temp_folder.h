// Folders and settings a test borrows and gives back: a private temporary
// folder removed with everything in it, $TMPDIR pointed elsewhere, and the
// current directory restored.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace veridon::test {

// A new empty folder below the system's temporary folder, named prefix plus a
// unique suffix, removed with everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "veridon-test") {
    path_ = std::filesystem::path(CreateUniqueFolder(std::filesystem::temp_directory_path(), prefix + "-"));
  }
  ~TempFolder() {
    std::error_code ec;
    // A test may have taken the owner's rights away; removing needs them.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points the variable that the system's temporary folder is read from
// ($TMPDIR; TMP on Windows, as UTF-16, so that any name serves) at a folder
// for the life of the object.
class TmpDirOverride {
 public:
#if defined(_WIN32)
  explicit TmpDirOverride(const std::filesystem::path& dir) {
    if (const wchar_t* old = _wgetenv(kVariable)) old_ = old;
    Set(dir.wstring().c_str());
  }
  ~TmpDirOverride() { Set(old_ ? old_->c_str() : L""); }
#else
  explicit TmpDirOverride(const std::filesystem::path& dir) {
    if (const char* old = getenv(kVariable)) old_ = old;
    Set(dir.c_str());
  }
  ~TmpDirOverride() { Set(old_ ? old_->c_str() : nullptr); }
#endif
  TmpDirOverride(const TmpDirOverride&) = delete;
  TmpDirOverride& operator=(const TmpDirOverride&) = delete;

 private:
#if defined(_WIN32)
  static constexpr const wchar_t* kVariable = L"TMP";
  static void Set(const wchar_t* value) { _wputenv_s(kVariable, value); }
  std::optional<std::wstring> old_;
#else
  static constexpr const char* kVariable = "TMPDIR";
  static void Set(const char* value) {
    if (value != nullptr) {
      setenv(kVariable, value, 1);
    } else {
      unsetenv(kVariable);
    }
  }
  std::optional<std::string> old_;
#endif
};

// Makes the current directory again what it was when the object was made.
class CurrentDirRestorer {
 public:
  CurrentDirRestorer() : previous_(std::filesystem::current_path()) {}
  ~CurrentDirRestorer() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  CurrentDirRestorer(const CurrentDirRestorer&) = delete;
  CurrentDirRestorer& operator=(const CurrentDirRestorer&) = delete;

 private:
  std::filesystem::path previous_;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace veridon::test
