// TFileStream over the system's wide-character file calls (CreateFileW,
// ReadFile, WriteFile), the handle not inherited by the programs the shell
// starts. The C runtime's own file calls are not used: its opening asks for
// the file's type, which under Wine reads the file's first bytes, one more
// seek on a disc for a file that is read from its end (the data archive).
#include <algorithm>
#include <cerrno>

#include "platform/stream.h"
#include "platform/win32/win32.h"

namespace veridon {
namespace {

// ReadFile and WriteFile move at most a DWORD's worth at a time; a gigabyte
// keeps far below it.
constexpr std::size_t kChunk = 1u << 30;

// The C runtime's errno for a system error, as its own file calls set it.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

// errno for the last system error, set as the C runtime would set it (the
// archive reader tells a missing file from others by it).
int LastErrno() {
  errno = ErrnoOf(GetLastError());
  return errno;
}

HANDLE Handle(void* handle) { return static_cast<HANDLE>(handle); }

}  // namespace

TFileStream::TFileStream(const NativePath& native, std::string_view name, Mode mode) : name_(name) {
  Open(native, mode);
}

void TFileStream::Open(const NativePath& native, Mode mode) {
  const bool create = mode == Mode::Create;
  if (!create) {
    // A folder is no file to read; with OpenRegular neither is a device.
    const DWORD a = GetFileAttributesW(native.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail("Cannot open file", EISDIR);
    if (mode == Mode::OpenRegular && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DEVICE) != 0) {
      throw EFileError("Cannot open file \"" + name_ + "\". Not a regular file");
    }
  }
  // Shared for reading and writing, as the C runtime opens files.
  const HANDLE h = CreateFileW(native.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(create ? "Cannot create file" : "Cannot open file", LastErrno());
  handle_ = h;
  if (mode == Mode::OpenRegular) {
    // A file on a disk has an identity there; a pipe, a console or a device
    // opened under a file's name has none.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(h);
      handle_ = nullptr;
      throw EFileError("Cannot open file \"" + name_ + "\". Not a regular file");
    }
    regular_ = true;
  }
}

TFileStream::~TFileStream() {
  if (handle_ != nullptr) CloseHandle(Handle(handle_));
}

std::size_t TFileStream::ReadSome(char* buffer, std::size_t count) {
  DWORD n = 0;
  if (!ReadFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(count, kChunk)), &n, nullptr)) {
    // The write end of a pipe closed: its end, not an error.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    Fail("Read error on file", LastErrno());
  }
  return n;
}

std::size_t TFileStream::WriteSome(const char* buffer, std::size_t count) {
  DWORD n = 0;
  if (!WriteFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(count, kChunk)), &n, nullptr)) {
    Fail("Write error on file", LastErrno());
  }
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  atEnd_ = false;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER pos;
  if (!SetFilePointerEx(Handle(handle_), distance, &pos, method)) Fail("Seek error on file", LastErrno());
  return pos.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0) Fail("Cannot set size of file", EINVAL);
  // The end is put at the size with the position there, and the position
  // then goes back where it was.
  LARGE_INTEGER zero = {};
  LARGE_INTEGER here;
  LARGE_INTEGER end;
  end.QuadPart = size;
  const HANDLE h = Handle(handle_);
  if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT) || !SetFilePointerEx(h, end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(h)) {
    Fail("Cannot set size of file", LastErrno());
  }
  SetFilePointerEx(h, here, nullptr, FILE_BEGIN);
}

}  // namespace veridon
