// Process-wide state shared by the two threads.
#pragma once

#include <atomic>

namespace veridon {

// Set by the verification thread on the first failure, never reset. Read by
// the main thread (timer, document commands, theme search) without a lock.
extern std::atomic<bool> InstallationFailed;

inline void SetInstallationFailed() { InstallationFailed.store(true, std::memory_order_release); }
inline bool IsInstallationFailed() { return InstallationFailed.load(std::memory_order_acquire); }

}  // namespace veridon
