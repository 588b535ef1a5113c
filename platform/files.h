// Files that the CD paths of cdpath.h do not cover: new files made so that
// nobody else can read or replace them, unique scratch folders, and a file
// that is written under a temporary name and put in place only when whole;
// and pages of memory for reading large files.
// Paths here are native paths (UTF-8 on POSIX systems, as the file system
// and the command line have them).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace veridon {

// Creates the new file `path`, readable and writable by its owner alone from
// the moment it exists, and writes `bytes` into it. An existing file of that
// name is never replaced and a link there is never followed: EFileError
// ("Cannot create file ..."). When writing fails the file is removed again
// (EFileError "Cannot write file ...").
void CreatePrivateFile(const NativePath& path, std::string_view bytes);

// A new, empty folder inside `parent` whose name is `prefix` followed by a
// unique suffix, open to its owner alone. EFileError when it cannot be made.
NativePath CreateUniqueFolder(const NativePath& parent, std::string_view prefix);

// Swaps two existing entries (files or folders) in one step, so that at no
// moment either name is missing. False, with the system's reason, when the
// system cannot (also where it has no such operation).
bool ExchangePaths(const NativePath& a, const NativePath& b, std::string& reason);

// Memory taken from the system in whole pages, zero-filled, and given back to
// it whole when the object goes. Unlike the allocator's memory, none of it
// stays counted as the program's once it is gone: for large buffers that live
// briefly (an index file read whole while it is loaded, the pieces of it that
// a search reads).
class TPages {
 public:
  TPages() = default;
  // std::bad_alloc when the system has not that much; 0 bytes take nothing.
  // The pages are made at once, for a buffer that is filled whole; with
  // onFirstTouch, each page only when it is first written or read, for a
  // buffer of which only a part may be used (on Windows pages are always
  // made so).
  explicit TPages(std::size_t size, bool onFirstTouch = false);
  ~TPages() { Free(); }
  TPages(TPages&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  TPages& operator=(TPages&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  TPages(const TPages&) = delete;
  TPages& operator=(const TPages&) = delete;

  char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  void Free();  // gives the pages back
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A file written under a unique temporary name in the folder of `target` and
// moved to `target` by Commit, replacing a file of that name. Until Commit
// succeeds nothing appears under `target`; an uncommitted file is removed
// when the object goes. Every operation returns false on failure and leaves
// the system's reason in Error().
class TReplacingFile {
 public:
  explicit TReplacingFile(NativePath target);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  bool Open();
  bool Write(const void* data, std::size_t size);
  bool Commit();
  const std::string& Error() const { return error_; }

 private:
  struct Handle;
  NativePath target_;
  std::unique_ptr<Handle> handle_;
  std::string error_;
};

}  // namespace veridon
