// Files that the CD paths of cdpath.h do not cover: new files made so that
// nobody else can read or replace them, unique scratch folders, and a file
// that is written under a temporary name and put in place only when whole.
// Paths here are native paths (UTF-8 on POSIX systems, as the file system
// and the command line have them).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace veridon {

// Creates the new file `path`, readable and writable by its owner alone from
// the moment it exists, and writes `bytes` into it. An existing file of that
// name is never replaced and a link there is never followed: EFileError
// ("Cannot create file ..."). When writing fails the file is removed again
// (EFileError "Cannot write file ...").
void CreatePrivateFile(const std::filesystem::path& path, std::string_view bytes);

// A new, empty folder inside `parent` whose name is `prefix` followed by a
// unique suffix, open to its owner alone. EFileError when it cannot be made.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent, std::string_view prefix);

// Swaps two existing entries (files or folders) in one step, so that at no
// moment either name is missing. False, with the system's reason, when the
// system cannot (also where it has no such operation).
bool ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b, std::string& reason);

// A whole file mapped read-only into memory, for reading large files in
// place. Bytes() is empty when the system cannot map it (not a regular file,
// empty, no such file, or no mapping on this system): the caller then reads it
// the ordinary way, which reports why.
class TMappedFile {
 public:
  explicit TMappedFile(const std::filesystem::path& path);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  std::string_view Bytes() const { return {data_, size_}; }
  // Lets the system take back the pages read so far: they no longer count
  // as the process's memory, and a later read brings back only the pages it
  // touches (from the system's file cache). The bytes stay the same.
  void ReleasePages() const;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A file written under a unique temporary name in the folder of `target` and
// moved to `target` by Commit, replacing a file of that name. Until Commit
// succeeds nothing appears under `target`; an uncommitted file is removed
// when the object goes. Every operation returns false on failure and leaves
// the system's reason in Error().
class TReplacingFile {
 public:
  explicit TReplacingFile(std::filesystem::path target);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  bool Open();
  bool Write(const void* data, std::size_t size);
  bool Commit();
  const std::string& Error() const { return error_; }

 private:
  struct Handle;
  std::filesystem::path target_;
  std::unique_ptr<Handle> handle_;
  std::string error_;
};

}  // namespace veridon
