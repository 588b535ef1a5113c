#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/ansi.h"
#include "platform/cdpath.h"

namespace veridon {

namespace {

std::string SystemErrorText(int err) { return Utf8ToAnsi(std::strerror(err)); }

// "Cannot open file "<name>". <reason>" and its relatives: the name as the
// caller gave it, the reason from the system.
[[noreturn]] void FailOnFile(std::string_view what, std::string_view name, int err) {
  std::string message(what);
  message += " \"";
  message += name;
  message += "\". ";
  message += SystemErrorText(err);
  throw EFileError(message);
}

std::int64_t ClampedSeek(std::int64_t base, std::int64_t offset) {
  if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return std::max<std::int64_t>(0, base + offset);
}

}  // namespace

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(std::string_view path, Mode mode) : name_(path) { Open(ResolvePath(path).string(), mode); }

TFileStream::TFileStream(const std::filesystem::path& native, std::string_view name, Mode mode) : name_(name) {
  Open(native.string(), mode);
}

void TFileStream::Open(const std::string& native, Mode mode) {
  int flags = O_RDWR | O_CREAT | O_TRUNC;
  if (mode == Mode::OpenRead) flags = O_RDONLY;
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  if (mode == Mode::OpenRegular) flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  do {
    fd_ = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    FailOnFile(mode == Mode::Create ? "Cannot create file" : "Cannot open file", name_, errno);
  }
  if (mode == Mode::Create) return;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) st.st_mode = 0;
  // A folder opens read-only on POSIX systems but is no file to read; a
  // FIFO, device or socket is no file whose content has an end.
  const bool refused = S_ISDIR(st.st_mode) || (mode == Mode::OpenRegular && !S_ISREG(st.st_mode));
  if (refused) {
    ::close(fd_);
    fd_ = -1;
    if (S_ISDIR(st.st_mode)) FailOnFile("Cannot open file", name_, EISDIR);
    throw EFileError("Cannot open file \"" + name_ + "\". Not a regular file");
  }
  regular_ = mode == Mode::OpenRegular;
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // A regular file that has been read to its end stays there until a seek
  // (a CD does not grow): the read that delivers nothing costs no system call.
  if (atEnd_) return 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailOnFile("Read error on file", name_, errno);
    if (n == 0) {
      atEnd_ = regular_;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailOnFile("Write error on file", name_, errno);
    done += static_cast<std::size_t>(n);
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  atEnd_ = false;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) FailOnFile("Seek error on file", name_, errno);
  return static_cast<std::int64_t>(pos);
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    FailOnFile("Cannot set size of file", name_, size < 0 ? EINVAL : errno);
  }
}

// -------------------------------------------------------------- TMemoryStream

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (pos_ >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (pos_ > data_.size()) data_.resize(pos_, '\0');  // a seek past the end leaves a gap of zeros
  const std::size_t overlap = std::min(count, data_.size() - pos_);
  std::memcpy(data_.data() + pos_, buffer, overlap);
  data_.append(static_cast<const char*>(buffer) + overlap, count - overlap);
  pos_ += count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(pos_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(data_.size());
  pos_ = static_cast<std::size_t>(ClampedSeek(base, offset));
  return static_cast<std::int64_t>(pos_);
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)), '\0');
  pos_ = std::min(pos_, data_.size());
}

// ------------------------------------------------------------ whole-file helpers

std::string ReadWholeFile(std::string_view path) {
  TFileStream file(path, TFileStream::Mode::OpenRead);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const std::size_t n = file.Read(chunk, sizeof chunk);
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  return bytes;
}

void WriteWholeFile(std::string_view path, std::string_view bytes) {
  TFileStream file(path, TFileStream::Mode::Create);
  file.Write(bytes.data(), bytes.size());
}

}  // namespace veridon
