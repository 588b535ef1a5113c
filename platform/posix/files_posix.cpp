/*
 * Creates private files and unique folders, swaps two paths, and replaces a target file through a
 * temporary one. For a replacement, Open must succeed first, then Write may run repeatedly, and
 * Commit renames the result over the target. Until that rename the target keeps its old content,
 * and the destructor deletes a temporary file that was not committed.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ansi.h"
#include "platform/stream.h"

namespace veridon {
namespace {

std::string Quoted(const std::filesystem::path& path) { return "\"" + Utf8ToAnsi(path.string()) + "\""; }

// A write may take only part of the data: if 60 of 100 bytes go out, the loop continues with the
// other 40. On false, errno still holds the reason for the caller.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void CreatePrivateFile(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL makes an existing name an error, so the unlink after a failure below removes only a
  // file created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int err = errno;
    throw EFileError("Cannot create file " + Quoted(path) + ". " + std::strerror(err));
  }
  // The mode given at creation is narrowed by the umask only; set it as
  // meant all the same, before anything is written.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());
  const int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(path.c_str());
    throw EFileError("Cannot write file " + Quoted(path) + ". " + std::strerror(err));
  }
}

std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent, std::string_view prefix) {
  const std::string named = (parent / (std::string(prefix) + "XXXXXX")).string();
  std::string pattern = named;  // mkdtemp may change the X's also when it fails
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw EFileError("Cannot create a temporary folder " + Quoted(named) + ": " + std::strerror(errno));
  }
  return pattern;
}

bool ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b, std::string& reason) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

struct TReplacingFile::Handle {
  int fd = -1;
  std::string path;  // the temporary name, empty once committed or never made
};

TReplacingFile::TReplacingFile(std::filesystem::path target) : target_(std::move(target)) {}

TReplacingFile::~TReplacingFile() {
  if (!handle_) return;
  if (handle_->fd >= 0) ::close(handle_->fd);
  if (!handle_->path.empty()) ::unlink(handle_->path.c_str());
}

bool TReplacingFile::Open() {
  handle_ = std::make_unique<Handle>();
  const std::filesystem::path folder = target_.parent_path();
  // A bare name such as "data.bin" has no parent, so "." is used. The temporary file sits beside
  // the target because rename cannot cross file systems.
  handle_->path = ((folder.empty() ? std::filesystem::path(".") : folder) / ".veridon-extract-XXXXXX").string();
  handle_->fd = ::mkstemp(handle_->path.data());
  if (handle_->fd < 0) {
    error_ = std::strerror(errno);
    handle_->path.clear();
    return false;
  }
  return true;
}

bool TReplacingFile::Write(const void* data, std::size_t size) {
  if (!handle_ || handle_->fd < 0) return false;
  if (WriteAll(handle_->fd, static_cast<const char*>(data), size)) return true;
  error_ = std::strerror(errno);
  return false;
}

bool TReplacingFile::Commit() {
  if (!handle_ || handle_->fd < 0) return false;
  const int fd = handle_->fd;
  // Given up before close, so that the destructor cannot close a number that may be reused by
  // then. After a failure the path stays set, and the destructor removes the file.
  handle_->fd = -1;
  if (::close(fd) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  if (::rename(handle_->path.c_str(), target_.c_str()) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  handle_->path.clear();
  return true;
}

}  // namespace veridon
