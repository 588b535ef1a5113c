#include "platform/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace veridon {
namespace fs = std::filesystem;

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::uint64_t, fs::path> paths;
  std::map<std::uint64_t, pid_t> children;
  std::uint64_t next = 1;
};

// Never destroyed: the signal thread may use it while the process ends.
Registry& Paths() {
  static auto* registry = new Registry;
  return *registry;
}

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void RemoveAll(const fs::path& path) {
  // The program's own threads may still be writing into a folder while it
  // goes; a removal that meets a file created meanwhile is tried again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (!ec || !fs::exists(fs::symlink_status(path, ec))) return;
    std::this_thread::yield();
  }
}

[[noreturn]] void WaitAndCleanUp(sigset_t set) {
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  Registry& registry = Paths();
  // Held to the end: nothing registers or deregisters behind the removal.
  registry.mutex.lock();
  // The programs started first: they may be writing into the paths. Waited
  // for without reaping them, which stays the business of the thread that
  // started them.
  for (const auto& [id, child] : registry.children) kill(child, signal);
  for (const auto& [id, child] : registry.children) {
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
  for (const auto& [id, path] : registry.paths) RemoveAll(path);
  ::signal(signal, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal);
  _exit(128 + signal);  // in case the default action did not end the process
}

}  // namespace

void CleanUpOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Past a file size limit (ulimit -f) a write fails (EFBIG) instead of
    // ending the process, so that the work in progress is removed as after
    // any other write error. Programs started from here inherit that.
    signal(SIGXFSZ, SIG_IGN);
    const sigset_t set = InterruptSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(WaitAndCleanUp, set).detach();
  });
}

void TRemoveOnInterrupt::Set(const fs::path& path) {
  Clear();
  Registry& registry = Paths();
  std::lock_guard<std::mutex> lock(registry.mutex);
  id_ = registry.next++;
  registry.paths.emplace(id_, fs::absolute(path));
}

void TRemoveOnInterrupt::Create(const std::function<fs::path()>& make) {
  Clear();
  Registry& registry = Paths();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const fs::path path = make();
  id_ = registry.next++;
  registry.paths.emplace(id_, fs::absolute(path));
}

int TStopOnInterrupt::Start(const std::function<int()>& start) {
  Clear();
  Registry& registry = Paths();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const int child = start();
  if (child > 0) {
    id_ = registry.next++;
    registry.children.emplace(id_, static_cast<pid_t>(child));
  }
  return child;
}

void TStopOnInterrupt::Clear() {
  if (id_ == 0) return;
  Registry& registry = Paths();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.children.erase(id_);
  id_ = 0;
}

void TRemoveOnInterrupt::PutInPlace(const std::function<void()>& putInPlace, bool keep) {
  Registry& registry = Paths();
  std::lock_guard<std::mutex> lock(registry.mutex);
  putInPlace();
  if (keep || id_ == 0) return;
  registry.paths.erase(id_);
  id_ = 0;
}

void TRemoveOnInterrupt::Clear() {
  if (id_ == 0) return;
  Registry& registry = Paths();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.paths.erase(id_);
  id_ = 0;
}

}  // namespace veridon
