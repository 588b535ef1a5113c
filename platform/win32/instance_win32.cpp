// One menu per disc on Windows: a named mutex held by the running menu, and
// beside it a named piece of shared memory with its main window's handle, by
// which a later start finds the window and brings it to the front.
#include "platform/instance.h"

#include <cstddef>
#include <string>

#include "platform/win32/win32.h"

namespace veridon {
namespace {

// How long a later start waits for the running menu's main window to appear
// (a menu started a moment before is still building its windows).
constexpr ULONGLONG kWaitForWindowMs = 10000;
constexpr DWORD kPollMs = 50;

// Eight lower-case hexadecimal digits.
std::string Hex8(DWORD value) {
  std::string digits(8, '0');
  for (std::size_t i = digits.size(); i-- > 0; value >>= 4) digits[i] = "0123456789abcdef"[value & 0xF];
  return digits;
}

// Without waiting for the running menu's thread: a menu that does not
// answer must not hold up the start that only wants to end.
void BringToFront(HWND window) {
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

// The root folder's volume serial number and file index: the same folder
// whether it is reached as "D:\" or through a mapped or substituted path.
std::string DiscKey(const NativePath& root) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!win32::FileIdentity(root.empty() ? L"." : root.c_str(), info)) return {};
  return Hex8(info.dwVolumeSerialNumber) + "-" + Hex8(info.nFileIndexHigh) + Hex8(info.nFileIndexLow);
}

struct TDiscClaim::Impl {
  HANDLE mutex = nullptr;
  HANDLE mapping = nullptr;
  void* volatile* window = nullptr;  // the shared handle of the running menu's main window

  HWND PublishedWindow() const {
    if (window == nullptr) return nullptr;
    HWND hwnd = static_cast<HWND>(InterlockedCompareExchangePointer(window, nullptr, nullptr));
    return hwnd != nullptr && IsWindow(hwnd) ? hwnd : nullptr;
  }
  void Publish(HWND hwnd) {
    if (window != nullptr) InterlockedExchangePointer(window, hwnd);
  }
};

TDiscClaim::TDiscClaim(const NativePath& root) : impl_(std::make_unique<Impl>()) {
  const std::string key = DiscKey(root);
  if (key.empty()) return;
  const std::wstring name = L"Local\\Veridon-" + win32::Wide(key);
  impl_->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(void*),
                                      (name + L"-window").c_str());
  if (impl_->mapping != nullptr) {
    impl_->window = static_cast<void* volatile*>(
        MapViewOfFile(impl_->mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(void*)));
  }
  impl_->mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (impl_->mutex == nullptr) return;  // no claim possible: the run goes on as the disc's menu
  const ULONGLONG deadline = GetTickCount64() + kWaitForWindowMs;
  for (DWORD wait = 0;; wait = kPollMs) {
    // Taken (also from a menu that ended without letting go): this run is
    // the disc's menu, and no window of the one before counts.
    const DWORD taken = WaitForSingleObject(impl_->mutex, wait);
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
      held_ = true;
      impl_->Publish(nullptr);
      return;
    }
    held_ = false;
    if (HWND running = impl_->PublishedWindow()) {
      BringToFront(running);
      return;
    }
    if (GetTickCount64() >= deadline) return;
  }
}

TDiscClaim::~TDiscClaim() {
  if (held_ && impl_->mutex != nullptr) {
    impl_->Publish(nullptr);
    ReleaseMutex(impl_->mutex);
  }
  if (impl_->window != nullptr) UnmapViewOfFile(const_cast<void**>(impl_->window));
  if (impl_->mapping != nullptr) CloseHandle(impl_->mapping);
  if (impl_->mutex != nullptr) CloseHandle(impl_->mutex);
}

void TDiscClaim::Announce(std::uintptr_t window, std::function<void()>) {
  if (held_) impl_->Publish(reinterpret_cast<HWND>(window));
}

}  // namespace veridon
