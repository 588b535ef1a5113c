// Output files that never destroy what the user still needs.
//
// An output is written into a new file beside its final name and renamed into
// place once it is complete, so that a failure or an interruption leaves the
// old file (or none) and never half a file. It may not be one of the files the
// work reads (the same file system object, through any link or other
// spelling), may not lie inside a folder the work must leave alone (a source
// tree), and replaces an existing file only when the user asked for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/stream.h"

namespace veridon {

// Marks an exception whose message is UTF-8 text (it names native files by
// their own names) rather than Windows-1252 like the program's other messages.
class Utf8Message {
 public:
  virtual ~Utf8Message() = default;
};

// A file error whose message is UTF-8 and names the native file.
class ENativeFileError : public EFileError, public Utf8Message {
 public:
  using EFileError::EFileError;
};

// An output that the rules forbid, or that cannot be created or put in place.
class EOutputError : public ENativeFileError {
 public:
  using ENativeFileError::ENativeFileError;
};

struct OutputRules {
  std::vector<std::filesystem::path> inputs;  // files read by the work: never written over
  std::vector<std::filesystem::path> trees;   // folders that no output may lie inside
  bool replace = false;                       // an existing file may be replaced (--force)
};

// True when both native paths name one existing file system object, links
// followed.
bool SameNativeFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the native path lies inside the folder or is the folder itself,
// after links in the existing parts of both are resolved. The last part of
// `path` is not followed when it is a link: it is what a rename would replace.
bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// EOutputError, the output named, when the rules forbid writing `out`: it is
// one of the inputs (links followed), lies inside one of the trees, is a
// folder, lies in a folder that does not exist, or exists (also as a dangling link) and the rules do not allow
// replacing it. Meant to be called before any work starts.
void CheckOutputPath(const std::filesystem::path& out, const OutputRules& rules);

// A new output file: checked with CheckOutputPath, then created empty beside
// `out` (".NAME.partial-XXXXXX", with the mode a new file gets) and open for
// writing. Commit renames it into place; otherwise the destructor removes it.
class TOutputFile : public TStream {
 public:
  TOutputFile(std::filesystem::path out, OutputRules rules);
  ~TOutputFile() override;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Where the bytes go until Commit (for a program that writes the file by name).
  const std::filesystem::path& PartialPath() const { return partial_; }

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

  // Flushes the file to its final name. The rules are checked again: an
  // existing file that appeared meanwhile is not replaced unless allowed.
  void Commit();

 private:
  std::filesystem::path out_;
  OutputRules rules_;
  std::filesystem::path partial_;
  TRemoveOnInterrupt onInterrupt_;
  int fd_ = -1;
};

// A native path for a UTF-8 message: its own name, in double quotes.
std::string MessagePath(const std::filesystem::path& native);

}  // namespace veridon
