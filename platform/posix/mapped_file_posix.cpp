/*
 * Maps a regular file read-only into memory until the object is destroyed; a file that is missing,
 * empty or cannot be mapped sets neither data_ nor size_ and throws nothing.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veridon {

TMappedFile::TMappedFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at != MAP_FAILED) {
      data_ = static_cast<const char*>(at);
      size_ = static_cast<std::size_t>(st.st_size);
    }
  }
  ::close(fd);
}

// The addresses stay valid: a later read brings the pages back from the file.
void TMappedFile::ReleasePages() const {
  // A private mapping that was never written: dropping its pages loses nothing.
  if (data_ != nullptr) ::madvise(const_cast<char*>(data_), size_, MADV_DONTNEED);
}

TMappedFile::~TMappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace veridon
