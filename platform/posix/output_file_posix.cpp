// Output files on POSIX systems: a descriptor on a new file beside the final
// name, renamed into place (never replacing unless asked) once complete.
#include "platform/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace veridon {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const fs::path& out, const std::string& why) {
  throw EOutputError("Cannot write " + MessagePath(out) + ". " + why);
}

[[noreturn]] void Fail(const fs::path& out, const char* what, int err) {
  throw EOutputError(std::string(what) + " " + MessagePath(out) + ". " + std::strerror(err));
}

// The folder a path names, links in it resolved as far as it exists; the last
// part stays as it is.
fs::path ResolvedParent(const fs::path& path) {
  fs::path absolute = fs::absolute(path).lexically_normal();
  // A trailing separator leaves no file name: "/a/b/" is cut to "/a/b", so that b is the last
  // part.
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  std::error_code ec;
  const fs::path parent = fs::weakly_canonical(absolute.parent_path(), ec);
  return (ec ? absolute.parent_path() : parent) / absolute.filename();
}

std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, '\0');
  // sizeof counts the closing null too, so the index runs from 0 to 61 over the 62 characters.
  for (char& c : suffix) c = kChars[rng() % (sizeof kChars - 1)];
  return suffix;
}

}  // namespace

std::string MessagePath(const fs::path& native) { return "\"" + native.string() + "\""; }

// Compares device and inode rather than names, so hard links and symbolic links to one file count
// as the same. A path that cannot be examined, such as an output not made yet, matches nothing.
bool SameNativeFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Compares part by part, not as text: "/data/tree/x" lies inside "/data/tree", while "/data/tree2"
// does not. The folder itself counts as inside.
bool LiesInside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  fs::path outer = fs::weakly_canonical(fs::absolute(folder), ec);
  if (ec) return false;
  const fs::path inner = ResolvedParent(path).lexically_normal();
  auto ii = inner.begin();
  for (auto oi = outer.begin(); oi != outer.end(); ++oi) {
    if (oi->empty()) continue;  // the empty last part of a trailing separator
    if (ii == inner.end() || *ii != *oi) return false;
    ++ii;
  }
  return true;
}

void CheckOutputPath(const fs::path& out, const OutputRules& rules) {
  for (const fs::path& input : rules.inputs) {
    if (SameNativeFile(out, input)) Refuse(out, "It is the input file " + MessagePath(input));
  }
  for (const fs::path& tree : rules.trees) {
    if (LiesInside(out, tree)) Refuse(out, "It lies inside " + MessagePath(tree));
  }
  struct stat st {};
  if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Refuse(out, "It is a folder");
  // Checked before the work rather than found when the work is done.
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Refuse(out, "Its folder does not exist");
  // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
  // existing.
  if (::lstat(out.c_str(), &st) == 0 && !rules.replace) {
    Refuse(out, "The file exists (--force replaces it)");
  }
}

TOutputFile::TOutputFile(fs::path out, OutputRules rules) : out_(std::move(out)), rules_(std::move(rules)) {
  CheckOutputPath(out_, rules_);
  const fs::path folder = out_.has_parent_path() ? out_.parent_path() : fs::path(".");
  // Create holds the registry lock while this runs and until the path is registered, so the
  // interrupt thread cannot start its removal between the two and miss the new file.
  onInterrupt_.Create([&] {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      partial_ = folder / ("." + out_.filename().string() + ".partial-" + RandomSuffix());
      fd_ = ::open(partial_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      // Only a taken name is tried again, with a fresh suffix; the 102nd collision in a row gives
      // up.
      if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
        const int err = errno;
        partial_.clear();
        Fail(out_, "Cannot create file", err);
      }
    }
    return partial_;
  });
}

TOutputFile::~TOutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!partial_.empty()) ::unlink(partial_.c_str());
}

// Short reads are continued, so a result below count means the end of the file was reached.
std::size_t TOutputFile::Read(void* buffer, std::size_t count) {
  auto* to = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, to + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(out_, "Read error on file", errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TOutputFile::Write(const void* buffer, std::size_t count) {
  const auto* from = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, from + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as a lack of space.
    if (n <= 0) Fail(out_, "Cannot write file", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

std::int64_t TOutputFile::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (at < 0) Fail(out_, "Seek error on file", errno);
  return at;
}

void TOutputFile::SetSize(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail(out_, "Cannot write file", errno);
}

void TOutputFile::Commit() {
  if (partial_.empty()) return;
  int err = ::fsync(fd_) == 0 ? 0 : errno;
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err != 0) Fail(out_, "Cannot write file", err);
  // Whatever appeared under the name while the work ran is held to the same
  // rules; without leave to replace, the rename itself refuses an existing name.
  CheckOutputPath(out_, rules_);
  // Renamed and deregistered as one step for an interrupt, which otherwise
  // could remove the file while it is being put in place, or after.
  int renamed = 0;
  onInterrupt_.PutInPlace([&] {
    renamed = ::renameat2(AT_FDCWD, partial_.c_str(), AT_FDCWD, out_.c_str(), rules_.replace ? 0 : RENAME_NOREPLACE);
    if (renamed != 0 && !rules_.replace && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: a hard link never replaces.
      renamed = ::link(partial_.c_str(), out_.c_str());
      if (renamed == 0) ::unlink(partial_.c_str());
    }
    err = renamed != 0 ? errno : 0;
  }, true);
  if (renamed != 0) {
    if (err == EEXIST) Refuse(out_, "The file exists (--force replaces it)");
    Fail(out_, "Cannot create file", err);
  }
  onInterrupt_.Clear();
  partial_.clear();
}

}  // namespace veridon
