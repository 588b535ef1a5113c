// What CD paths are the same everywhere: splitting, masks, the folder and
// name parts, whether a path stays below its folder, native paths as text,
// and what CdLookup keeps of the paths it has looked up.
#include "platform/cdpath.h"

#include "platform/ansi.h"

namespace veridon {
namespace {

// A part that the Windows file system reads as "." or "..": it drops the
// dots and blanks at the end of a name, so "...", ". ." and ".. " are such
// parts too.
bool IsDotPart(std::string_view part) {
  return part.find_first_not_of(". ") == std::string_view::npos;
}

// A name that Windows does not open as it is written: one that ends in a dot
// or a blank (Windows drops them and opens another name), or that holds a
// character Windows does not allow in a name (: * ? " < > |, a control
// character), among them the wildcards, with which the system's file search
// would find other files.
bool BreaksWindowsNameRules(std::string_view part) {
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return true;
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view(":*?\"<>|").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool IsDrive(std::string_view part) {
  const auto c = static_cast<unsigned char>(part.empty() ? 0 : part[0]);
  return part.size() >= 2 && part[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// "*" matches any run of characters, "?" any one character; letters compare
// ignoring case.
bool MatchFrom(std::string_view name, std::string_view mask) {
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t starMask = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || AnsiUpperChar(mask[m]) == AnsiUpperChar(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

std::vector<std::string_view> SplitPathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*") return true;
  return MatchFrom(name, mask);
}

bool IsWindowsDeviceName(std::string_view part) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = AnsiUpperCase(base);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (upper == device) return true;
  }
  if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
  const char digit = upper[3];
  return (digit >= '1' && digit <= '9') || digit == '\xB9' || digit == '\xB2' || digit == '\xB3';
}

bool CdPathStaysInside(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  if (!path.empty() && IsPathSeparator(path.front())) return false;
  const std::vector<std::string_view> parts = SplitPathParts(path);
  if (!parts.empty() && IsDrive(parts.front())) return false;
  // Checked alike on every system, so that a disc gets the same verdict on
  // Windows, where these names open a device or another file, and on Linux.
  for (std::string_view part : parts) {
    if (IsDotPart(part) || BreaksWindowsNameRules(part) || IsWindowsDeviceName(part)) return false;
  }
  return true;
}

std::string DisplayPath(std::string_view path) {
  const char native = static_cast<char>(NativePath::preferred_separator);
  std::string shown(path);
  for (char& c : shown) {
    if (c == '\\' || c == '/') c = native;
  }
  return shown;
}

std::string ExtractFilePath(std::string_view path) {
  const std::size_t pos = path.find_last_of("\\/");
  if (pos == std::string_view::npos) return {};
  return std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t pos = path.find_last_of("\\/");
  if (pos == std::string_view::npos) return std::string(path);
  return std::string(path.substr(pos + 1));
}

// The CD-path calls through their native twins, alike on every system.

bool FileExists(std::string_view path) { return NativeFileExists(ResolvePath(path)); }

bool DeleteFile(std::string_view path) { return DeleteNativeFile(ResolvePath(path)); }

// Resolving the destination finds a file that differs only in letter case,
// which counts as the same name and so is never replaced.
bool RenameFile(std::string_view from, std::string_view to) {
  return RenameNativeFile(ResolvePath(from), ResolvePath(to));
}

std::vector<std::string> FindFiles(std::string_view mask) {
  std::vector<std::string> names;
  for (const NativePath& file : FindNativeFiles(ResolvePath(ExtractFilePath(mask)), ExtractFileName(mask))) {
    names.push_back(DisplayNativePath(file.filename()));
  }
  return names;
}

CdEntryKind CdLookup::Kind(std::string_view path, std::string* native) {
  if (native != nullptr) native->clear();
  if (!CdPathStaysInside(path)) return CdEntryKind::Outside;
  const std::string key(path);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    std::string found;
    const CdEntryKind kind = Look(path, found);
    it = entries_.emplace(key, Entry{kind, std::move(found)}).first;
  }
  if (native != nullptr) *native = it->second.native;
  return it->second.kind;
}

}  // namespace veridon
