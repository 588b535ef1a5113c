// The user's temporary directory as the system reports it, and the run
// folders inside it, through the wide-character calls.
#include "platform/tempdir.h"

#include <string>

#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/win32/win32.h"

namespace veridon {

// GetTempPathW with a buffer of 260 characters, the text up to its NUL (the
// system ends it with "\"). The folder is the user's own; one that is a link
// (a junction or symbolic link, which could lead the print files and the
// control archive elsewhere) is refused, as is one that is not a folder.
NativePath SystemTempDir() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, buffer);
  if (n == 0 || n >= MAX_PATH) {
    throw EFileError("Temporary directory refused: " + win32::ErrorText(GetLastError()));
  }
  const std::wstring dir(buffer, n);
  const std::string shown = DisplayNativePath(dir);
  DWORD a = GetFileAttributesW(dir.c_str());
  if (a == INVALID_FILE_ATTRIBUTES && CreateDirectoryW(dir.c_str(), nullptr)) a = GetFileAttributesW(dir.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    throw EFileError("Temporary directory \"" + shown + "\" refused: " + win32::ErrorText(GetLastError()));
  }
  if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0 || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw EFileError("Temporary directory \"" + shown + "\" refused: not a folder of its own (a link or a file)");
  }
  return dir;
}

namespace {

constexpr const wchar_t* kLockName = L".lock";

// Removes the files (not the folders) of a folder.
void RemoveFilesIn(const NativePath& folder) {
  for (const NativePath& entry : FindNativeFiles(folder, "*")) DeleteNativeFile(entry);
}

// A real folder: a junction or link to one is not followed.
bool IsRealFolder(const NativePath& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0 && (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The lock of a run that still runs is open with no sharing, so deleting it
// fails; that of an ended run is deleted, and its folder then goes. A folder
// without a lock is left alone: a run may be making it at this moment.
void RemoveEndedRunFolders(const NativePath& parent) {
  for (const NativePath& folder : FindNativeFiles(parent, std::string(TRunFolder::kPrefix) + "*")) {
    if (!IsRealFolder(folder) || !DeleteFileW((folder / kLockName).c_str())) continue;
    RemoveFilesIn(folder);
    RemoveDirectoryW(folder.c_str());
  }
}

}  // namespace

TRunFolder::TRunFolder(const NativePath& parent) {
  RemoveEndedRunFolders(parent);
  path_ = CreateUniqueFolder(parent, kPrefix);
  const NativePath lockPath = path_ / kLockName;
  // No sharing at all: nobody else may open it, nor delete it, while it is open.
  HANDLE h = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    RemoveDirectoryW(path_.c_str());
    throw EFileError("Cannot create file \"" + DisplayNativePath(lockPath) + "\". " + win32::ErrorText(err));
  }
  lock_ = reinterpret_cast<std::intptr_t>(h);
}

// The files go first and the lock last, so that the folder counts as in use
// until it is empty.
TRunFolder::~TRunFolder() {
  RemoveFilesIn(path_);
  CloseHandle(reinterpret_cast<HANDLE>(lock_));
  DeleteFileW((path_ / kLockName).c_str());
  RemoveDirectoryW(path_.c_str());
}

}  // namespace veridon
