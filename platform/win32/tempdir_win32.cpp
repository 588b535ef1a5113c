// The user's temporary directory as the system reports it.
#include "platform/tempdir.h"

#include "platform/stream.h"
#include "platform/win32/win32.h"

namespace veridon {

// GetTempPathW with a buffer of 260 characters, the text up to its NUL (the
// system ends it with "\"). The folder is the user's own; one that is a link
// (a junction or symbolic link, which could lead the print files and the
// control archive elsewhere) is refused, as is one that is not a folder.
std::string SystemTempDir() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, buffer);
  if (n == 0 || n >= MAX_PATH) {
    throw EFileError("Temporary directory refused: " + win32::ErrorText(GetLastError()));
  }
  const std::wstring dir(buffer, n);
  const std::string ansi = win32::Ansi(dir);
  DWORD a = GetFileAttributesW(dir.c_str());
  if (a == INVALID_FILE_ATTRIBUTES && CreateDirectoryW(dir.c_str(), nullptr)) a = GetFileAttributesW(dir.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    throw EFileError("Temporary directory \"" + ansi + "\" refused: " + win32::ErrorText(GetLastError()));
  }
  if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0 || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw EFileError("Temporary directory \"" + ansi + "\" refused: not a folder of its own (a link or a file)");
  }
  return ansi;
}

}  // namespace veridon
