#include "platform/cdpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <list>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "platform/ansi.h"

namespace veridon {
namespace {

bool IsSeparator(char c) { return IsPathSeparator(c); }
std::vector<std::string_view> SplitParts(std::string_view path) { return SplitPathParts(path); }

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

// A native path below a folder's native path ("" is the current directory).
std::string JoinNative(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined = folder;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

CdEntryKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return CdEntryKind::File;
  if (S_ISDIR(st.st_mode)) return CdEntryKind::Folder;
  return CdEntryKind::Other;
}

bool StatOf(std::string_view path, struct stat& st) {
  return stat(ResolvePath(path).c_str(), &st) == 0;
}

}  // namespace

std::filesystem::path ResolvePathIn(const std::filesystem::path& folder, std::string_view path) {
  std::filesystem::path result = folder;
  if (folder.empty() && !path.empty() && IsSeparator(path.front())) result = "/";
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

std::filesystem::path ResolvePath(std::string_view path) { return ResolvePathIn({}, path); }

bool NativeFileExists(const std::filesystem::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

std::vector<std::filesystem::path> FindNativeFiles(const std::filesystem::path& folder, std::string_view mask) {
  std::vector<std::filesystem::path> found;
  DirHandle d(opendir(folder.empty() ? "." : folder.c_str()));
  if (!d) return found;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view raw = e->d_name;
    if (raw == "." || raw == "..") continue;
    if (MatchesMask(Utf8ToAnsi(raw), mask)) found.push_back(folder / std::string(raw));
  }
  return found;
}

bool NativePathTaken(const std::filesystem::path& path) { return Lexists(path); }

CdEntryKind NativeEntryKind(const std::filesystem::path& path, std::uint64_t* size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return CdEntryKind::Missing;
  if (size != nullptr) *size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return KindOf(st);
}

bool SameFile(std::string_view a, std::string_view b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(ResolvePath(a), ResolvePath(b), ec);
  return !ec && same;
}

std::filesystem::path NativeFromText(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string NativeText(const std::filesystem::path& native) { return native.string(); }

// A link is deleted itself, never what it points to; a folder is not a file.
bool DeleteNativeFile(const std::filesystem::path& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

bool RenameNativeFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link() refuses an existing name
  // just as well; then drop the old name.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  if (unlink(from.c_str()) != 0) {
    unlink(to.c_str());
    return false;
  }
  return true;
}

struct CdLookup::Folder {
  std::string native;  // as ResolvePath gives it; "" for the current directory
  bool found = true;   // false: a part on the way was not found, and names below are kept as written
  bool listed = false;
  // The folder's names by their upper-case Windows-1252 form, the first in
  // listing order for each (as FindCaseVariant takes it). Read on first need.
  std::unordered_map<std::string, std::string> byUpperName;
  Folder* parent = nullptr;  // null for the root
  std::string onDisk;        // its name in parent, as on disk
  // Open while the folder is among the most recently used ones: names are
  // looked up in it without the system walking the whole path again.
  int fd = -1;
  std::list<Folder*>::iterator used;  // its place in Impl::recent while fd is open
  bool identified = false;  // dev and ino are known (from when it was first opened)
  dev_t dev = 0;
  ino_t ino = 0;
};

struct CdLookup::Impl {
  // Folder descriptors kept open at most: few enough to leave the process's
  // other files room, many enough for any CD's folders as a path visits them.
  static constexpr std::size_t kOpenFolders = 64;

  // By the CD path of the folder, its parts joined with "\"; "" is the root.
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders;
  int rootFd = AT_FDCWD;     // -1 when the root cannot be opened
  bool ownsRootFd = false;
  std::list<Folder*> recent;  // the open folders below the root, most recent first

  ~Impl() {
    for (Folder* f : recent) close(f->fd);
    if (ownsRootFd) close(rootFd);
  }

  // A descriptor of folder f to look names up in, or -1 when there is none
  // (its native path serves then). A folder that was closed again is reopened
  // from the nearest open one above it, each folder on the way from the one
  // above, so that the system never walks a long path.
  int FdOf(Folder& f) {
    if (f.parent == nullptr) return rootFd;
    if (f.fd >= 0) {
      recent.splice(recent.begin(), recent, f.used);
      return f.fd;
    }
    if (!f.found) return -1;
    // Going up from a subfolder just used: ".." of it is f, if f is still
    // the folder it was.
    if (!recent.empty() && recent.front()->parent == &f && f.identified) {
      const int fd = openat(recent.front()->fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat st;
      if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino) {
        Keep(f, fd);
        return fd;
      }
      if (fd >= 0) close(fd);
    }
    std::vector<Folder*> closed;
    Folder* above = &f;
    while (above->parent != nullptr && above->fd < 0) {
      closed.push_back(above);
      above = above->parent;
    }
    int at = above->parent == nullptr ? rootFd : above->fd;
    if (at == -1) return -1;
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
      Folder* g = *it;
      const int fd = openat(at, g->onDisk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return -1;
      struct stat st;
      if (!g->identified && fstat(fd, &st) == 0) {
        g->identified = true;
        g->dev = st.st_dev;
        g->ino = st.st_ino;
      }
      Keep(*g, fd);
      at = fd;
    }
    return f.fd;
  }

  // Keeps fd open as g's, as the most recently used; closes the least
  // recently used beyond the limit.
  void Keep(Folder& g, int fd) {
    g.fd = fd;
    recent.push_front(&g);
    g.used = recent.begin();
    while (recent.size() > kOpenFolders) {
      Folder* oldest = recent.back();
      recent.pop_back();
      close(oldest->fd);
      oldest->fd = -1;
    }
  }

  // The status of name in folder f (through f's descriptor, else through the
  // native path); follow: links followed.
  bool StatIn(Folder& f, const std::string& name, const std::string& native, bool follow, struct stat& st) {
    const int fd = FdOf(f);
    if (fd == -1) return (follow ? stat(native.c_str(), &st) : lstat(native.c_str(), &st)) == 0;
    return fstatat(fd, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  }

  // The on-disk name in f that equals part ignoring letter case, or "".
  std::string CaseVariant(Folder& f, std::string_view part) {
    if (!f.listed) {
      f.listed = true;
      const int fd = FdOf(f);
      DIR* dir = nullptr;
      if (fd == -1) {
        dir = opendir(f.native.empty() ? "." : f.native.c_str());
      } else {
        const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (own >= 0 && (dir = fdopendir(own)) == nullptr) close(own);
      }
      DirHandle d(dir);
      while (d) {
        const dirent* e = readdir(d.get());
        if (e == nullptr) break;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        f.byUpperName.emplace(AnsiUpperCase(Utf8ToAnsi(name)), std::string(name));
      }
    }
    const auto it = f.byUpperName.find(AnsiUpperCase(part));
    return it == f.byUpperName.end() ? std::string() : it->second;
  }

  // The folder named by the first `count` parts, resolved part by part from
  // the deepest folder already known.
  Folder& Resolve(const std::vector<std::string_view>& parts, std::size_t count) {
    std::vector<std::size_t> ends;  // the key of the first i + 1 parts is key.substr(0, ends[i])
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) key += '\\';
      key += parts[i];
      ends.push_back(key.size());
    }
    std::size_t known = count;
    Folder* folder = nullptr;
    for (;; --known) {
      const auto it = folders.find(known == 0 ? std::string() : key.substr(0, ends[known - 1]));
      if (it != folders.end()) {
        folder = it->second.get();
        break;
      }
    }
    for (std::size_t i = known; i < count; ++i) {
      auto child = std::make_unique<Folder>();
      child->parent = folder;
      child->onDisk = AnsiToUtf8(parts[i]);
      const std::string exact = JoinNative(folder->native, child->onDisk);
      struct stat st;
      if (!folder->found) {
        child->found = false;
      } else if (!StatIn(*folder, child->onDisk, exact, false, st)) {
        const std::string variant = CaseVariant(*folder, parts[i]);
        child->found = !variant.empty();
        if (child->found) child->onDisk = variant;
      }
      child->native = JoinNative(folder->native, child->onDisk);
      folder = child.get();
      folders[key.substr(0, ends[i])] = std::move(child);
    }
    return *folder;
  }
};

CdLookup::CdLookup(std::string_view root) : impl_(std::make_unique<Impl>()) {
  auto top = std::make_unique<Folder>();
  if (root != "." && !root.empty()) {
    top->native = ResolvePath(root).string();
    impl_->rootFd = open(top->native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    impl_->ownsRootFd = impl_->rootFd >= 0;
  }
  impl_->folders[std::string()] = std::move(top);
}

CdLookup::~CdLookup() = default;

CdEntryKind CdLookup::Look(std::string_view path, std::string& native) {
  const std::vector<std::string_view> parts = SplitParts(path);
  if (parts.empty()) return CdEntryKind::Missing;
  Folder& folder = impl_->Resolve(parts, parts.size() - 1);
  std::string name = AnsiToUtf8(parts.back());
  std::string file = JoinNative(folder.native, name);
  CdEntryKind kind = CdEntryKind::Missing;
  if (folder.found) {
    struct stat st;
    if (impl_->StatIn(folder, name, file, true, st)) {
      kind = KindOf(st);
    } else if (errno == ENOENT && !impl_->StatIn(folder, name, file, false, st)) {
      // Not even a dangling link of that name: a name that differs only in
      // letter case stands in for it.
      name = impl_->CaseVariant(folder, parts.back());
      if (!name.empty()) {
        file = JoinNative(folder.native, name);
        if (impl_->StatIn(folder, name, file, true, st)) kind = KindOf(st);
      }
    }
  }
  native = std::move(file);
  return kind;
}

namespace {

// The names of the folder open as fd, in listing order; what each is comes
// from the listing where the file system says it (not isofs, for one).
std::vector<NativeFolderEntry> ListFolder(int fd) {
  std::vector<NativeFolderEntry> names;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return names;
  DirHandle d(fdopendir(own));
  if (!d) {
    close(own);
    return names;
  }
  while (const dirent* e = readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    NativeFolderEntry entry{std::string(name), e->d_type == DT_DIR};
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      entry.realFolder = fstatat(fd, entry.native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    names.push_back(std::move(entry));
  }
  return names;
}

// One folder on the way down: its names, the next one to visit, and its
// identity, to check ".." against on the way back up.
struct WalkLevel {
  std::vector<NativeFolderEntry> names;
  std::size_t next = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};

bool Identify(int fd, WalkLevel& level) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  level.dev = st.st_dev;
  level.ino = st.st_ino;
  return true;
}

}  // namespace

void WalkNativeTree(const std::string& native, const std::function<bool(const NativeFolderEntry&)>& visit,
                    const std::function<void()>& leave) {
  int fd = open(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<WalkLevel> stack(1);
  if (!Identify(fd, stack.back())) {
    close(fd);
    return;
  }
  stack.back().names = ListFolder(fd);
  while (!stack.empty()) {
    WalkLevel& top = stack.back();
    if (top.next == top.names.size()) {
      stack.pop_back();
      if (stack.empty()) break;
      leave();
      const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = up;
      struct stat st;
      // Not the folder that was left: the tree changed under the walk, which
      // ends here.
      if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != stack.back().dev || st.st_ino != stack.back().ino) break;
      continue;
    }
    const NativeFolderEntry& entry = top.names[top.next++];
    if (!visit(entry) || !entry.realFolder) continue;
    // O_NOFOLLOW: a link put in the folder's place since the listing is not
    // followed either.
    const int child = openat(fd, entry.native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    WalkLevel below;
    if (child < 0 || !Identify(child, below)) {
      if (child >= 0) close(child);
      leave();
      continue;
    }
    below.names = ListFolder(child);
    close(fd);
    fd = child;
    stack.push_back(std::move(below));  // top is no longer valid from here on
  }
  if (fd >= 0) close(fd);
}

std::filesystem::path CurrentFolder() {
  std::string buffer(PATH_MAX, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::string GetCurrentDir() { return Utf8ToAnsi(CurrentFolder().string()); }

std::string DisplayNativePath(const std::filesystem::path& path) { return Utf8ToAnsi(path.string()); }

bool SetCurrentFolder(const std::filesystem::path& folder) { return chdir(folder.c_str()) == 0; }

// The kernel's link to the program's file, which names the file itself even
// when the program was started through a link.
std::filesystem::path ProgramFolder() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace veridon
