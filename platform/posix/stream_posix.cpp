/*
 * Carries a stream's reads, writes, seeks and resizing out on one POSIX descriptor, fd_. The
 * constructor opens it through Open, which refuses a folder unless the mode is Create, and the
 * destructor closes it. Reads and writes may move fewer bytes than asked; they are retried only
 * when a signal interrupts the call, and other errors go to Fail with errno.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace veridon {

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const NativePath& native, std::string_view name, Mode mode) : name_(name) {
  Open(native, mode);
}

void TFileStream::Open(const NativePath& native, Mode mode) {
  int flags = O_RDWR | O_CREAT | O_TRUNC;
  if (mode == Mode::OpenRead) flags = O_RDONLY;
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  if (mode == Mode::OpenRegular) flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  do {
    fd_ = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    Fail(mode == Mode::Create ? "Cannot create file" : "Cannot open file", errno);
  }
  if (mode == Mode::Create) return;
  struct stat st {};
  // With no mode to test, zero matches neither a folder nor a regular file: OpenRead goes on,
  // OpenRegular refuses.
  if (::fstat(fd_, &st) != 0) st.st_mode = 0;
  // A folder opens read-only on POSIX systems but is no file to read; a
  // FIFO, device or socket is no file whose content has an end.
  const bool refused = S_ISDIR(st.st_mode) || (mode == Mode::OpenRegular && !S_ISREG(st.st_mode));
  // Open runs inside the constructor, and a constructor that throws never reaches the destructor,
  // so the descriptor has to be closed here.
  if (refused) {
    ::close(fd_);
    fd_ = -1;
    if (S_ISDIR(st.st_mode)) Fail("Cannot open file", EISDIR);
    throw EFileError("Cannot open file \"" + name_ + "\". Not a regular file");
  }
  regular_ = mode == Mode::OpenRegular;
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::ReadSome(char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) Fail("Read error on file", errno);
  }
}

std::size_t TFileStream::WriteSome(const char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::write(fd_, buffer, count);
    // A short count is returned as it is; the rest of the buffer is left to the caller.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) Fail("Write error on file", errno);
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  atEnd_ = false;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) Fail("Seek error on file", errno);
  return static_cast<std::int64_t>(pos);
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    // A negative size never reaches ftruncate, so errno would be stale and EINVAL stands in.
    Fail("Cannot set size of file", size < 0 ? EINVAL : errno);
  }
}

}  // namespace veridon
