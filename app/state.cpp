/*
 * An atomic flag and a mutex-guarded single slot, in which a newer folder name replaces one not
 * yet taken.
 */
#include "app/state.h"

#include <mutex>
#include <optional>
#include <utility>

namespace veridon {

std::atomic<bool> InstallationFailed{false};

namespace {

std::mutex gTemporaryFolderMutex;
std::optional<std::string> gUnusableTemporaryFolder;  // set until taken

}  // namespace

void SetTemporaryFolderUnusable(std::string folder) {
  const std::lock_guard lock(gTemporaryFolderMutex);
  gUnusableTemporaryFolder = std::move(folder);
}

bool TakeTemporaryFolderUnusable(std::string& folder) {
  const std::lock_guard lock(gTemporaryFolderMutex);
  if (!gUnusableTemporaryFolder) return false;
  folder = std::move(*gUnusableTemporaryFolder);
  // Moving the string out leaves the optional engaged; without the reset the next call would
  // return true again.
  gUnusableTemporaryFolder.reset();
  return true;
}

}  // namespace veridon
