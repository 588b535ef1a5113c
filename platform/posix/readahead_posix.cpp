#include "platform/readahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace veridon {

void ReadAheadProgramFile() {
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Read through, front to back, for the file cache (asking the system to
  // read ahead would send its requests out of order with the code's own).
  constexpr std::size_t kBlock = 256 * 1024;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  while (::read(fd, block.get(), kBlock) > 0) {
  }
  ::close(fd);
}

}  // namespace veridon
