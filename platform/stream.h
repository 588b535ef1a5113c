// Byte streams: the file and memory streams that the object stream, the key
// and control files and the digests read and write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace veridon {

// A file that cannot be opened or created, or a failed read or write. The
// message names the file ("Cannot open file \"...\". No such file or directory").
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Delivers up to count bytes; fewer only at the end of the data (or, for a
  // failing device, when the read fails: the stream then delivers nothing).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual void Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual void SetSize(std::int64_t size) = 0;
};

// A file on disk. Paths are CD paths or system paths in Windows-1252
// (see platform/cdpath.h); they are resolved like every other path.
class TFileStream : public TStream {
 public:
  // Create: create or truncate, read/write. OpenRegular: read-only, and only
  // a regular file: opening never waits (not on a FIFO nor on a device), and
  // anything else is refused with EFileError; once a read has found the end,
  // reads deliver nothing until a seek, without asking the system again.
  enum class Mode { OpenRead, Create, OpenRegular };
  TFileStream(std::string_view path, Mode mode);  // EFileError on failure
  // A file by its native path, already resolved (CdLookup); messages name it
  // as name.
  TFileStream(const NativePath& native, std::string_view name, Mode mode);
  ~TFileStream() override;
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

 private:
  void Open(const NativePath& native, Mode mode);
  // One system read or write of at most count bytes (EFileError on failure);
  // ReadSome returns 0 at the end of the file.
  std::size_t ReadSome(char* buffer, std::size_t count);
  std::size_t WriteSome(const char* buffer, std::size_t count);
  // Throws EFileError "<what> "<name>". <the system's reason for err>".
  [[noreturn]] void Fail(std::string_view what, int err) const;

#if defined(_WIN32)
  void* handle_ = nullptr;  // the file's HANDLE
#else
  int fd_ = -1;
#endif
  std::string name_;
  bool regular_ = false;  // opened with OpenRegular
  bool atEnd_ = false;    // regular_ and a read found the end (until a seek)
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Passes every call on to another stream and notes whether a write to it
// failed, so that a caller can tell a failure to write its output (a full or
// unwritable disk) from a failure of what produced it.
class TWriteWatch : public TStream {
 public:
  explicit TWriteWatch(TStream& inner) : inner_(inner) {}
  std::size_t Read(void* buffer, std::size_t count) override { return inner_.Read(buffer, count); }
  void Write(const void* buffer, std::size_t count) override {
    try {
      inner_.Write(buffer, count);
    } catch (...) {
      failed_ = true;
      throw;
    }
  }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return inner_.Seek(offset, origin); }
  void SetSize(std::int64_t size) override { inner_.SetSize(size); }
  bool WriteFailed() const { return failed_; }

 private:
  TStream& inner_;
  bool failed_ = false;
};

// Whole-file helpers for tools and tests (EFileError on failure).
std::string ReadWholeFile(std::string_view path);
void WriteWholeFile(std::string_view path, std::string_view bytes);

}  // namespace veridon
