// TFileStream over the C runtime's wide-character file calls, in binary mode
// and not inherited by the programs the shell starts.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/stream.h"
#include "platform/win32/win32.h"

namespace veridon {
namespace {

// "Cannot open file "<name>". <reason>" and its relatives: the name as the
// caller gave it, the reason from the system.
[[noreturn]] void FailOnFile(std::string_view what, std::string_view name, int err) {
  std::string message(what);
  message += " \"";
  message += name;
  message += "\". ";
  message += Utf8ToAnsi(std::strerror(err));
  throw EFileError(message);
}

// The C runtime reads and writes at most INT_MAX bytes at a time.
constexpr std::size_t kChunk = 1u << 30;

}  // namespace

TFileStream::TFileStream(std::string_view path, Mode mode) : name_(path) {
  const std::wstring native = win32::WidePath(path);
  const int flags = (mode == Mode::OpenRead ? _O_RDONLY : (_O_RDWR | _O_CREAT | _O_TRUNC)) | _O_BINARY | _O_NOINHERIT;
  fd_ = _wopen(native.c_str(), flags, _S_IREAD | _S_IWRITE);
  if (fd_ < 0) FailOnFile(mode == Mode::OpenRead ? "Cannot open file" : "Cannot create file", name_, errno);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) _close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const int n = _read(fd_, out + done, static_cast<unsigned>(std::min(count - done, kChunk)));
    if (n < 0) FailOnFile("Read error on file", name_, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const int n = _write(fd_, in + done, static_cast<unsigned>(std::min(count - done, kChunk)));
    if (n < 0) FailOnFile("Write error on file", name_, errno);
    done += static_cast<std::size_t>(n);
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const __int64 pos = _lseeki64(fd_, offset, whence);
  if (pos < 0) FailOnFile("Seek error on file", name_, errno);
  return static_cast<std::int64_t>(pos);
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0) FailOnFile("Cannot set size of file", name_, EINVAL);
  const errno_t err = _chsize_s(fd_, size);
  if (err != 0) FailOnFile("Cannot set size of file", name_, err);
}

}  // namespace veridon
