/*
 * Takes zero-filled memory for a buffer straight from the system and gives it back whole; size 0
 * takes none, and a refusal throws std::bad_alloc.
 */
#include <new>

#include "platform/files.h"
#include "platform/win32/win32.h"

namespace veridon {

TPages::TPages(std::size_t size, bool) {
  if (size == 0) return;
  void* at = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (at == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(at);
  size_ = size;
}

void TPages::Free() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace veridon
