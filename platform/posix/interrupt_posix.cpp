#include "platform/interrupt.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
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

// Before it removes the work in progress, the interrupt's thread parks every
// other thread of the process: a thread that went on writing meanwhile could
// make a file in a folder being removed, or make the folder again
// (create_directories), and leave it behind. A parked thread waits in its
// handler until the process ends. Parked threads may hold any lock (malloc's
// among them), so from then on the interrupt's thread allocates nothing: it
// lists threads and folders with getdents64 into buffers of its own stack.
int ParkSignal() { return SIGRTMIN + 3; }

std::atomic<int> parkedThreads{0};

void Park(int) {
  parkedThreads.fetch_add(1);
  for (;;) pause();
}

// Calls visit(name, type) for each entry of the open folder but "." and "..".
template <typename Visit>
void ForEachEntry(int folder, Visit visit) {
  alignas(8) char buffer[8192];
  for (;;) {
    const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) return;
    for (long at = 0; at < got;) {
      struct Entry {
        std::uint64_t inode;
        std::int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
      at += entry->length;
      const char* name = entry->name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      visit(name, entry->type);
    }
  }
}

// Sends the park signal to every thread of the process but the calling one,
// again to threads that appeared meanwhile, and waits (at most 2 s) until
// all of them have parked. A thread that ends before it parks drops out of
// the list.
void ParkOtherThreads() {
  const pid_t process = getpid();
  const auto self = static_cast<pid_t>(syscall(SYS_gettid));
  constexpr int kMaxThreads = 1024;
  pid_t signalled[kMaxThreads];
  int signalledCount = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return;
    int others = 0;
    ForEachEntry(tasks, [&](const char* name, unsigned char) {
      const auto thread = static_cast<pid_t>(std::strtol(name, nullptr, 10));
      if (thread <= 0 || thread == self) return;
      ++others;
      for (int i = 0; i < signalledCount; ++i) {
        if (signalled[i] == thread) return;
      }
      if (signalledCount < kMaxThreads && syscall(SYS_tgkill, process, thread, ParkSignal()) == 0) {
        signalled[signalledCount++] = thread;
      }
    });
    close(tasks);
    if (parkedThreads.load() >= others || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::yield();
  }
}

// Removes path (a file, a link or a folder with everything in it) without
// following links and without allocating. Returns false when something
// could not be removed.
bool RemoveTree(int parent, const char* name) {
  if (unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  bool whole = true;
  ForEachEntry(folder, [&](const char* entry, unsigned char) { whole = RemoveTree(folder, entry) && whole; });
  close(folder);
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? whole : false;
}

void RemoveAll(const fs::path& path) {
  // A thread that did not park in time may still be writing into the folder:
  // a removal that meets a file created meanwhile is tried again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (RemoveTree(AT_FDCWD, path.c_str())) return;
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
  ParkOtherThreads();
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
    struct sigaction park {};
    park.sa_handler = Park;
    sigfillset(&park.sa_mask);
    sigaction(ParkSignal(), &park, nullptr);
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
