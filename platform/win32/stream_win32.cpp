// TFileStream over the C runtime's wide-character file calls, in binary mode
// and not inherited by the programs the shell starts.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/cdpath.h"
#include "platform/stream.h"
#include "platform/win32/win32.h"

namespace veridon {
namespace {

// The C runtime reads and writes at most INT_MAX bytes at a time.
constexpr std::size_t kChunk = 1u << 30;

}  // namespace

// Both constructors end in Open with native text, while name_ keeps the caller's spelling for
// error messages.
TFileStream::TFileStream(std::string_view path, Mode mode) : name_(path) { Open(NativeText(ResolvePath(path)), mode); }

TFileStream::TFileStream(const std::filesystem::path& native, std::string_view name, Mode mode) : name_(name) {
  Open(NativeText(native), mode);
}

void TFileStream::Open(const std::string& native, Mode mode) {
  const std::wstring wide = NativeFromText(native).wstring();
  if (mode != Mode::Create) {
    // A folder is no file to read; with OpenRegular neither is a device.
    const DWORD a = GetFileAttributesW(wide.c_str());
    // A path whose attributes can't be read passes on to _wopen, whose errno then gives the
    // reason.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Fail("Cannot open file", EISDIR);
    }
  }
  // Binary mode keeps line ends untranslated and stops Ctrl+Z from counting as the end of the
  // file.
  const int flags = (mode == Mode::Create ? (_O_RDWR | _O_CREAT | _O_TRUNC) : _O_RDONLY) | _O_BINARY | _O_NOINHERIT;
  fd_ = _wopen(wide.c_str(), flags, _S_IREAD | _S_IWRITE);
  if (fd_ < 0) Fail(mode == Mode::Create ? "Cannot create file" : "Cannot open file", errno);
  if (mode == Mode::OpenRegular) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    // Asked of the open handle rather than the path, so the answer concerns the very object that
    // will be read.
    if (GetFileType(h) != FILE_TYPE_DISK) {
      // The destructor does not run when a constructor throws, so the descriptor must be closed
      // here.
      _close(fd_);
      fd_ = -1;
      throw EFileError("Cannot open file \"" + name_ + "\". Not a regular file");
    }
    regular_ = true;
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) _close(fd_);
}

std::size_t TFileStream::ReadSome(char* buffer, std::size_t count) {
  // One call asks for at most 1 GiB, so a count of 3 GiB brings back a third of it at best. The
  // result may be shorter still, and for a nonzero count 0 means the end of the file.
  const int n = _read(fd_, buffer, static_cast<unsigned>(std::min(count, kChunk)));
  if (n < 0) Fail("Read error on file", errno);
  return static_cast<std::size_t>(n);
}

std::size_t TFileStream::WriteSome(const char* buffer, std::size_t count) {
  const int n = _write(fd_, buffer, static_cast<unsigned>(std::min(count, kChunk)));
  if (n < 0) Fail("Write error on file", errno);
  return static_cast<std::size_t>(n);
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  // Cleared before the move, so even a failed seek drops the remembered end.
  atEnd_ = false;
  const __int64 pos = _lseeki64(fd_, offset, whence);
  if (pos < 0) Fail("Seek error on file", errno);
  return static_cast<std::int64_t>(pos);
}

void TFileStream::SetSize(std::int64_t size) {
  // A negative size is refused as EINVAL before the file is touched.
  if (size < 0) Fail("Cannot set size of file", EINVAL);
  // _chsize_s hands back its error code directly, so that value is reported instead of errno.
  const errno_t err = _chsize_s(fd_, size);
  if (err != 0) Fail("Cannot set size of file", err);
}

}  // namespace veridon
