/*
 * Holds a Win32 event as an integer handle, with -1 for a creation that failed; the destructor,
 * Raise and Clear test for it and then do nothing.
 */
#include "platform/wakeup.h"

#include "platform/win32/win32.h"

namespace veridon {

// A manual-reset event: signalled from Raise until Clear.
TWakeup::TWakeup() {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handle_ = h != nullptr ? reinterpret_cast<std::intptr_t>(h) : -1;
}

TWakeup::~TWakeup() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void TWakeup::Raise() {
  if (handle_ != -1) SetEvent(reinterpret_cast<HANDLE>(handle_));
}

void TWakeup::Clear() {
  if (handle_ != -1) ResetEvent(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace veridon
