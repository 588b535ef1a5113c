#include "platform/tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace veridon {
namespace {

[[noreturn]] void Refuse(const std::string& dir, const std::string& why) {
  throw EFileError("Temporary directory \"" + Utf8ToAnsi(dir) + "\" refused: " + why);
}

}  // namespace

std::filesystem::path TempBase() {
  const char* env = std::getenv("TMPDIR");
  // Only an absolute $TMPDIR is taken: a relative one would put the folder on
  // the CD (the current directory).
  if (env != nullptr && env[0] == '/') {
    std::string base = env;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
  }
  return "/tmp";
}

void SetTempBase(const std::filesystem::path& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }

// A shared /tmp would let another local user plant files that the program
// later reads ("registry.zip") or hands to the shell (kw*.pdf), so the
// program works in a folder of its own user, which nobody else can write.
std::filesystem::path SystemTempDir() {
  const uid_t uid = geteuid();
  const std::string dir = TempBase().string() + "/veridon-" + std::to_string(uid);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Refuse(dir, std::strerror(errno));
  }
  // Opened without following a link, then checked through the open handle,
  // so that the folder checked is the folder used.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Refuse(dir, errno == ELOOP || errno == ENOTDIR ? "not a folder of its own (a link or a file)"
                                                   : std::strerror(errno));
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    Refuse(dir, std::strerror(err));
  }
  if (st.st_uid != uid) {
    close(fd);
    Refuse(dir, "it belongs to another user");
  }
  if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    const int err = errno;
    close(fd);
    Refuse(dir, std::string("its mode cannot be set to 0700: ") + std::strerror(err));
  }
  close(fd);
  return std::filesystem::path(dir) / "";
}

namespace {

constexpr const char* kLockName = ".lock";
constexpr const char* kNewPrefix = "veridon-new-";

// The names in the folder open at fd but "." and "..", read through a
// descriptor of its own (fd stays where it is, for the calls made with it).
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  const int listing = dup(fd);
  if (listing < 0) return names;
  DIR* d = fdopendir(listing);
  if (d == nullptr) {
    close(listing);
    return names;
  }
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(d);
  return names;
}

// Removes the files (not the folders) of the folder open at fd.
void RemoveFilesIn(int fd) {
  for (const std::string& name : NamesIn(fd)) unlinkat(fd, name.c_str(), 0);  // refused for a folder, which stays
}

// A run folder whose lock nobody holds belongs to a run that has ended: its
// files and the folder go. Nothing is followed: the folder is opened as a
// real folder, its lock as a real file, and names are removed below it.
void RemoveIfEnded(int parent, const char* name) {
  const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  const int lock = openat(folder, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lock >= 0) {
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
      RemoveFilesIn(folder);
      unlinkat(parent, name, AT_REMOVEDIR);
    }
    close(lock);
  } else if (errno == ENOENT) {
    // No lock: a run cut off while removing its folder left it so. Removed
    // only when empty.
    unlinkat(parent, name, AT_REMOVEDIR);
  }
  close(folder);
}

void RemoveEndedRunFolders(const std::filesystem::path& parent) {
  const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  for (const std::string& name : NamesIn(fd)) {
    if (name.starts_with(TRunFolder::kPrefix)) RemoveIfEnded(fd, name.c_str());
  }
  close(fd);
}

}  // namespace

// Made under another prefix and renamed once its lock is held, so that no
// other run ever sees a run folder without its lock.
TRunFolder::TRunFolder(const std::filesystem::path& parent) {
  RemoveEndedRunFolders(parent);
  const std::filesystem::path made = CreateUniqueFolder(parent, kNewPrefix);
  const std::string suffix = made.filename().string().substr(std::string_view(kNewPrefix).size());
  const std::filesystem::path lockPath = made / kLockName;
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  const int err = errno;
  if (fd < 0 || flock(fd, LOCK_EX) != 0) {
    const int why = fd < 0 ? err : errno;
    if (fd >= 0) close(fd);
    unlink(lockPath.c_str());
    rmdir(made.c_str());
    throw EFileError("Cannot create file \"" + DisplayNativePath(lockPath) + "\". " + std::strerror(why));
  }
  path_ = parent / (std::string(kPrefix) + suffix);
  if (rename(made.c_str(), path_.c_str()) != 0) {
    const int why = errno;
    close(fd);
    unlink(lockPath.c_str());
    rmdir(made.c_str());
    throw EFileError("Cannot create a temporary folder \"" + DisplayNativePath(path_) + "\". " + std::strerror(why));
  }
  lock_ = fd;
}

// The files go first and the lock last, so that the folder counts as in
// use until it is empty.
TRunFolder::~TRunFolder() {
  const int folder = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    RemoveFilesIn(folder);
    close(folder);
  }
  close(static_cast<int>(lock_));
  rmdir(path_.c_str());
}

}  // namespace veridon
