#include "platform/cdpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/ansi.h"

namespace veridon {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path between separators; empty parts (a doubled separator,
// as after a drive root with "\" appended) are dropped.
std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The on-disk name in folder `dir` that equals `part` ignoring letter case,
// or "" when there is none. The folder's names are UTF-8 on disk and are
// compared as Windows-1252.
std::string FindCaseVariant(const std::filesystem::path& dir, std::string_view part) {
  DirHandle d(opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return {};
  while (const dirent* e = readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (AnsiSameText(Utf8ToAnsi(name), part)) return std::string(name);
  }
  return {};
}

bool Lexists(const std::filesystem::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

bool StatOf(std::string_view path, struct stat& st) {
  return stat(ResolvePath(path).c_str(), &st) == 0;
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

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*") return true;
  return MatchFrom(name, mask);
}

std::filesystem::path ResolvePath(std::string_view path) {
  std::filesystem::path result;
  if (!path.empty() && IsSeparator(path.front())) result = "/";
  bool searching = true;  // false once a part was not found: the rest is kept as written
  for (std::string_view part : SplitParts(path)) {
    const std::string native = AnsiToUtf8(part);
    if (!searching || part == "." || part == "..") {
      result /= native;
      continue;
    }
    std::filesystem::path exact = result / native;
    if (Lexists(exact)) {
      result = std::move(exact);
      continue;
    }
    const std::string variant = FindCaseVariant(result, part);
    if (variant.empty()) {
      searching = false;
      result = std::move(exact);
    } else {
      result /= variant;
    }
  }
  return result;
}

bool FileExists(std::string_view path) {
  struct stat st;
  return StatOf(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

std::vector<std::string> FindFiles(std::string_view mask) {
  const std::string folder = ExtractFilePath(mask);
  const std::string nameMask = ExtractFileName(mask);
  std::vector<std::string> names;
  const std::filesystem::path dir = ResolvePath(folder);
  DirHandle d(opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return names;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view raw = e->d_name;
    if (raw == "." || raw == "..") continue;
    std::string name = Utf8ToAnsi(raw);
    if (MatchesMask(name, nameMask)) names.push_back(std::move(name));
  }
  return names;
}

bool DeleteFile(std::string_view path) {
  const std::filesystem::path p = ResolvePath(path);
  struct stat st;
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  const std::filesystem::path src = ResolvePath(from);
  // Resolving the destination finds a file that differs only in letter case,
  // which counts as the same name and so is never replaced.
  const std::filesystem::path dst = ResolvePath(to);
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link() refuses an existing name
  // just as well; then drop the old name.
  if (link(src.c_str(), dst.c_str()) != 0) return false;
  if (unlink(src.c_str()) != 0) {
    unlink(dst.c_str());
    return false;
  }
  return true;
}

std::string GetCurrentDir() {
  std::string buffer(PATH_MAX, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return Utf8ToAnsi(buffer);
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

bool SameFile(std::string_view a, std::string_view b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(ResolvePath(a), ResolvePath(b), ec);
  return !ec && same;
}

}  // namespace veridon
