#include "platform/tempdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ansi.h"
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
std::string SystemTempDir() {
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
  return Utf8ToAnsi(dir) + "\\";
}

}  // namespace veridon
