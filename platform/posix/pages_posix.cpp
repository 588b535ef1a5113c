#include <sys/mman.h>

#include <new>

#include "platform/files.h"

namespace veridon {

TPages::TPages(std::size_t size, bool onFirstTouch) {
  if (size == 0) return;
  // Populated at once unless asked otherwise: the caller fills all of it (a
  // piece of a file), and one call maps the pages cheaper than a fault each.
  const int populate = onFirstTouch ? 0 : MAP_POPULATE;
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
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
