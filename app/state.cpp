#include "app/state.h"

#include <mutex>
#include <utility>

namespace veridon {

std::atomic<bool> InstallationFailed{false};

namespace {

std::mutex gTemporaryFolderMutex;
bool gTemporaryFolderUnusable = false;
std::string gTemporaryFolder;

}  // namespace

void SetTemporaryFolderUnusable(std::string folder) {
  const std::lock_guard lock(gTemporaryFolderMutex);
  gTemporaryFolderUnusable = true;
  gTemporaryFolder = std::move(folder);
}

bool TakeTemporaryFolderUnusable(std::string& folder) {
  const std::lock_guard lock(gTemporaryFolderMutex);
  if (!gTemporaryFolderUnusable) return false;
  gTemporaryFolderUnusable = false;
  folder = std::move(gTemporaryFolder);
  return true;
}

}  // namespace veridon
