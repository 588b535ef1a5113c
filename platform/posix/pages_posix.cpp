#include <sys/mman.h>

#include <new>

#include "platform/files.h"

namespace veridon {

TPages::TPages(std::size_t size) {
  if (size == 0) return;
  // Populated at once: the caller fills all of it (a whole file, a piece of
  // one), and one call maps the pages cheaper than a fault for each.
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(at);
  size_ = size;
}

void TPages::Free() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace veridon
