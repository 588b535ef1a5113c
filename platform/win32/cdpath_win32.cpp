// Files and CD paths through the wide-character calls, so that a path outside
// ASCII opens. The Windows file system itself ignores letter case, so a path
// needs no search for a name of another case.
#include "platform/cdpath.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/win32/win32.h"

namespace veridon {
namespace {

DWORD AttributesOf(std::string_view path) { return GetFileAttributesW(win32::WidePath(path).c_str()); }

struct FindCloser {
  void operator()(HANDLE h) const { FindClose(h); }
};

// Calls each with every name that pattern finds, other than "." and "..".
void ForEachFound(const std::wstring& pattern, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return;
  std::unique_ptr<void, FindCloser> closer(h);
  do {
    const std::wstring_view raw = data.cFileName;
    if (raw == L"." || raw == L"..") continue;
    each(data);
  } while (FindNextFileW(h, &data));
}

}  // namespace

NativePath ResolvePath(std::string_view path) { return NativePath(win32::WidePath(path)); }

// The texts are joined, so that no path ("C:x", "\x") leads out of the folder
// as a drive or a root would.
NativePath ResolvePathIn(const NativePath& folder, std::string_view path) {
  std::wstring joined = folder.wstring();
  if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
  return NativePath(joined + win32::WidePath(path));
}

bool NativeFileExists(const NativePath& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(std::string_view path) {
  const DWORD a = AttributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Every name of the folder is listed and matched here rather than by the
// system's own mask, which would also match the short 8.3 names.
std::vector<NativePath> FindNativeFiles(const NativePath& folder, std::string_view mask) {
  std::vector<NativePath> found;
  const std::wstring pattern = folder.empty() ? std::wstring(L"*") : (folder / L"*").wstring();
  ForEachFound(pattern, [&](const WIN32_FIND_DATAW& data) {
    if (MatchesMask(win32::Ansi(data.cFileName), mask)) found.push_back(folder / data.cFileName);
  });
  return found;
}

// A link is deleted itself, never what it points to; a folder is not a file.
bool DeleteNativeFile(const NativePath& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return DeleteFileW(path.c_str()) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists,
// also under a name of another letter case.
bool RenameNativeFile(const NativePath& from, const NativePath& to) {
  return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

NativePath CurrentFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(n);
  }
}

std::string GetCurrentDir() { return win32::Ansi(CurrentFolder().wstring()); }

bool SetCurrentFolder(const NativePath& folder) { return SetCurrentDirectoryW(folder.c_str()) != 0; }

NativePath ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return NativePath(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string DisplayNativePath(const NativePath& path) { return win32::Ansi(path.native()); }

bool NativePathTaken(const NativePath& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

CdEntryKind NativeEntryKind(const NativePath& path, std::uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return CdEntryKind::Missing;
  }
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (size != nullptr) {
    *size = folder ? 0 : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  if (folder) return CdEntryKind::Folder;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 ? CdEntryKind::Other : CdEntryKind::File;
}

namespace win32 {

bool FileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
  // No access asked for, only the attributes: also a file that another
  // program holds open denying every access can be asked. A folder needs
  // backup semantics to be opened at all.
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return known;
}

}  // namespace win32

bool SameFile(std::string_view a, std::string_view b) {
  BY_HANDLE_FILE_INFORMATION ia;
  BY_HANDLE_FILE_INFORMATION ib;
  if (!win32::FileIdentity(ResolvePath(a).c_str(), ia) || !win32::FileIdentity(ResolvePath(b).c_str(), ib)) {
    return false;
  }
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

// UTF-8 through the system's own conversion (a name with a lone surrogate,
// which no UTF-8 can carry, gets U+FFFD in its place).
NativePath NativeFromText(std::string_view utf8) { return NativePath(utf8); }

std::string NativeText(const NativePath& native) {
  const std::wstring& wide = native.native();
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace veridon

namespace veridon {

// The Windows file system finds a name in any letter case by itself, so a
// lookup is one attribute query, kept for the next time.
struct CdLookup::Folder {};

struct CdLookup::Impl {
  std::string root;  // a path as ResolvePath takes it; "" for the current directory
};

CdLookup::CdLookup(std::string_view root) : impl_(std::make_unique<Impl>()) {
  if (root != "." && !root.empty()) impl_->root = std::string(root);
}

CdLookup::~CdLookup() = default;

CdEntryKind CdLookup::Look(std::string_view path, std::string& native) {
  const std::string key(path);
  const NativePath file = ResolvePath(impl_->root.empty() ? key : impl_->root + "\\" + key);
  const DWORD a = GetFileAttributesW(file.c_str());
  CdEntryKind kind = CdEntryKind::Missing;
  if (a != INVALID_FILE_ATTRIBUTES) {
    kind = (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? CdEntryKind::Folder
           : (a & FILE_ATTRIBUTE_DEVICE) != 0  ? CdEntryKind::Other
                                               : CdEntryKind::File;
  }
  native = NativeText(file);
  return kind;
}

namespace {

// The names of one folder, read whole before anything below it is opened.
// A link (a reparse point) is no real folder: the walk lists it like a file.
std::vector<NativeFolderEntry> ListFolder(const std::wstring& folder) {
  std::vector<NativeFolderEntry> names;
  const std::wstring pattern = (folder.empty() ? std::wstring() : folder + L"\\") + L"*";
  ForEachFound(pattern, [&](const WIN32_FIND_DATAW& data) {
    const bool folderEntry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    names.push_back({NativeText(NativePath(data.cFileName)), folderEntry});
  });
  return names;
}

void Walk(const std::wstring& folder, const std::function<bool(const NativeFolderEntry&)>& visit,
          const std::function<void()>& leave) {
  for (const NativeFolderEntry& entry : ListFolder(folder)) {
    if (!visit(entry) || !entry.realFolder) continue;
    const std::wstring child = NativeFromText(entry.native).native();
    Walk(folder.empty() ? child : folder + L"\\" + child, visit, leave);
    leave();
  }
}

}  // namespace

void WalkNativeTree(const std::string& native, const std::function<bool(const NativeFolderEntry&)>& visit,
                    const std::function<void()>& leave) {
  Walk(native.empty() ? std::wstring() : NativeFromText(native).native(), visit, leave);
}

}  // namespace veridon
