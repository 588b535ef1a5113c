// New private files, unique folders and files put in place when whole, through
// the wide-character calls.
#include "platform/files.h"

#include <atomic>

#include "platform/ansi.h"
#include "platform/stream.h"
#include "platform/win32/win32.h"

#include <sddl.h>

namespace veridon {
namespace {

std::string Quoted(const NativePath& path) { return "\"" + win32::Ansi(path.wstring()) + "\""; }

// A name part that no other caller of this process or another gets at the
// same moment: process id, a counter and the clock.
std::wstring UniqueSuffix() {
  // The counter is atomic, so two threads calling at the same tick still get different names: the
  // second call in process 1234 at tick 5000 gives "1234-2-5000".
  static std::atomic<unsigned> counter{0};
  const unsigned long long ticks = GetTickCount64();
  return win32::Wide(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + "-" +
                     std::to_string(ticks));
}

// Writes in pieces of at most 1 GiB, because WriteFile counts in a DWORD: 2.5 GiB goes out as 1, 1
// and 0.5 GiB. A piece written short is continued from where it stopped, and size 0 succeeds
// without a call.
bool WriteAll(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(h, data, chunk, &written, nullptr)) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Access for the file's owner alone, protected from inherited entries.
class OwnerOnly {
 public:
  OwnerOnly() {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor_, nullptr);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~OwnerOnly() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  // A copy would hold the same descriptor, and both destructors would free it.
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  // The result points into this object, which must outlive the call that takes it.
  SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

}  // namespace

// CREATE_NEW fails on any existing name, a link included, which is thus
// never followed.
void CreatePrivateFile(const NativePath& path, std::string_view bytes) {
  OwnerOnly security;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, security.get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    throw EFileError("Cannot create file " + Quoted(path) + ". " + win32::ErrorText(GetLastError()));
  }
  bool ok = WriteAll(h, bytes.data(), bytes.size());
  const DWORD err = GetLastError();
  // Closed even after a failed write: the handle was opened with share mode 0, so the deletion
  // below would be refused while it is open.
  ok = CloseHandle(h) && ok;
  if (!ok) {
    DeleteFileW(path.c_str());
    throw EFileError("Cannot write file " + Quoted(path) + ". " + win32::ErrorText(err));
  }
}

NativePath CreateUniqueFolder(const NativePath& parent, std::string_view prefix) {
  OwnerOnly security;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A new suffix for each try, so a taken name costs one of the 100 tries; any other error
    // throws at once.
    const NativePath folder = parent / (win32::Wide(prefix) + UniqueSuffix());
    if (CreateDirectoryW(folder.c_str(), security.get())) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw EFileError("Cannot create a temporary folder " + Quoted(folder) + ". " +
                       win32::ErrorText(GetLastError()));
    }
  }
  throw EFileError("Cannot create a temporary folder in " + Quoted(parent));
}

struct TReplacingFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring path;  // the temporary name, empty once committed or never made
};

TReplacingFile::TReplacingFile(NativePath target) : target_(std::move(target)) {}

// Without a successful Commit the temporary file is removed here. The handle goes first, since a
// file opened with share mode 0 can't be deleted while open.
TReplacingFile::~TReplacingFile() {
  if (!handle_) return;
  if (handle_->file != INVALID_HANDLE_VALUE) CloseHandle(handle_->file);
  if (!handle_->path.empty()) DeleteFileW(handle_->path.c_str());
}

bool TReplacingFile::Open() {
  handle_ = std::make_unique<Handle>();
  const NativePath folder = target_.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Made in the target's own folder, so that Commit can rename it there instead of copying
    // between volumes. A bare target such as "a.txt" has an empty parent, and "." takes its place.
    const NativePath temp =
        (folder.empty() ? NativePath(L".") : folder) / (L".veridon-extract-" + UniqueSuffix());
    handle_->file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_->file != INVALID_HANDLE_VALUE) {
      handle_->path = temp.wstring();
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error_ = win32::ErrorText(GetLastError());
  return false;
}

bool TReplacingFile::Write(const void* data, std::size_t size) {
  // Before a successful Open or after Commit there is no handle: the result is false and error_
  // stays as it was.
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return false;
  if (WriteAll(handle_->file, static_cast<const char*>(data), size)) return true;
  error_ = win32::ErrorText(GetLastError());
  return false;
}

bool TReplacingFile::Commit() {
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return false;
  HANDLE h = handle_->file;
  // Reset before the close, so that the destructor can't close the same handle again, whatever
  // CloseHandle returns.
  handle_->file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) {
    error_ = win32::ErrorText(GetLastError());
    return false;
  }
  // The target keeps its old content until this move. If it fails, path still holds the temporary
  // name and the destructor deletes that file.
  if (!MoveFileExW(handle_->path.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error_ = win32::ErrorText(GetLastError());
    return false;
  }
  handle_->path.clear();
  return true;
}

}  // namespace veridon
