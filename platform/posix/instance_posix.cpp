// One menu per disc on POSIX systems: a file lock in the user's private
// temporary folder, and a datagram socket beside it on which the running menu
// hears "raise" from later starts.
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/application.h"
#include "platform/tempdir.h"

namespace veridon {
namespace {

constexpr char kRaise[] = "raise";
// How long a later start tries to reach a running menu that holds the lock
// but has not bound its socket yet.
constexpr auto kReachFor = std::chrono::seconds(5);
constexpr auto kRetryAfter = std::chrono::milliseconds(20);

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  const std::string& native = path.native();
  address = {};
  address.sun_family = AF_UNIX;
  if (native.size() >= sizeof address.sun_path) return false;  // the folder's path is too long for a socket
  std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
  return true;
}

bool SendRaise(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool sent = sendto(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                           sizeof address) == static_cast<ssize_t>(sizeof kRaise - 1);
  close(fd);
  return sent;
}

}  // namespace

// The root folder's device and inode: the same folder however its path is
// written.
std::string DiscKey(const std::filesystem::path& root) {
  struct stat st;
  if (stat(root.empty() ? "." : root.c_str(), &st) != 0) return {};
  char key[64];
  std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return key;
}

struct TDiscClaim::Impl {
  int lock = -1;
  int socket = -1;
  bool listening = false;  // a thread receives on the socket
  std::filesystem::path socketPath;
  sockaddr_un address{};
  bool addressFits = false;

  // Held: the socket of the running menu, replacing one left by a run that
  // ended without removing it (a socket only, nothing else of that name).
  void Bind() {
    if (!addressFits) return;
    struct stat st;
    if (lstat(socketPath.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) return;
      unlink(socketPath.c_str());
    }
    socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return;
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(socket);
      socket = -1;
    }
  }
};

TDiscClaim::TDiscClaim(const std::filesystem::path& root) : impl_(std::make_unique<Impl>()) {
  const std::string key = DiscKey(root);
  if (key.empty()) return;
  std::filesystem::path folder;
  try {
    folder = SystemTempDir();
  } catch (const std::exception&) {
    return;  // no private folder: the run goes on, and its verification says why
  }
  impl_->socketPath = folder / ("menu-" + key + ".sock");
  impl_->addressFits = FillAddress(impl_->socketPath, impl_->address);
  // The lock file stays when the run ends: removing it could let a later run
  // lock a new file of the same name while another still holds the old one.
  const std::filesystem::path lockPath = folder / ("menu-" + key + ".lock");
  impl_->lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (impl_->lock < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kReachFor;
  for (;;) {
    if (flock(impl_->lock, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      impl_->Bind();
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(impl_->lock);
      impl_->lock = -1;
      held_ = true;
      return;
    }
    held_ = false;
    if (!impl_->addressFits || SendRaise(impl_->address)) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kRetryAfter);
  }
}

// The socket's name goes. A receiving thread is woken (its next receive
// finds the socket shut) and ends; the descriptor stays open under it for the
// process's last moments, so that it never reads another file's.
TDiscClaim::~TDiscClaim() {
  if (impl_->socket >= 0) {
    unlink(impl_->socketPath.c_str());
    if (impl_->listening) {
      shutdown(impl_->socket, SHUT_RDWR);
    } else {
      close(impl_->socket);
    }
  }
  if (impl_->lock >= 0) close(impl_->lock);
}

void TDiscClaim::Announce(std::uintptr_t, std::function<void()> bringToFront) {
  if (!held_ || impl_->socket < 0 || impl_->listening) return;
  impl_->listening = true;
  std::thread([fd = impl_->socket, bringToFront = std::move(bringToFront)] {
    char buffer[16];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // shut: the claim has gone
      if (std::string_view(buffer, static_cast<std::size_t>(n)) == kRaise) {
        GetApplication().RunOnMainThread(bringToFront);
      }
    }
  }).detach();
}

}  // namespace veridon
