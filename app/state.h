// Process-wide state shared by the two threads.
#pragma once

#include <atomic>
#include <string>

namespace veridon {

// Set by the verification thread on the first failure, never reset. Read by
// the main thread (timer, document commands, theme search) without a lock.
extern std::atomic<bool> InstallationFailed;

inline void SetInstallationFailed() { InstallationFailed.store(true, std::memory_order_release); }
inline bool IsInstallationFailed() { return InstallationFailed.load(std::memory_order_acquire); }

// Set by the verification thread when it cannot write its files into the
// temporary folder (the disk is full, the folder is not writable): the CD was
// not checked, which says nothing about the CD. The main window's timer takes
// it (once) and tells the reader, naming the folder, instead of showing the
// defective-CD window. folder: the folder as the reader knows it, Windows-1252.
void SetTemporaryFolderUnusable(std::string folder);
// True once after SetTemporaryFolderUnusable, with the folder's name.
bool TakeTemporaryFolderUnusable(std::string& folder);

}  // namespace veridon
