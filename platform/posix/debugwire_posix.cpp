#include "platform/debugwire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ansi.h"
#include "platform/stream.h"
#include "platform/tempdir.h"

namespace veridon {
namespace {

constexpr std::string_view kMagic = "VDBG";
constexpr std::uint8_t kVersion = 1;
constexpr std::int64_t kMaxMicros =
    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::duration::max()).count() / 2;
constexpr std::size_t kMaxDatagram = 3 * kDebugTextLimit + 64 * 1024;

void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, std::string_view text) {
  text = text.substr(0, kDebugTextLimit);
  PutLe(out, text.size(), 4);
  out.append(text);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Le(std::uint64_t& value, int bytes) {
    if (bytes_.size() - pos_ < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }
  bool Text(std::string& text) {
    std::uint64_t size = 0;
    if (!Le(size, 4) || size > bytes_.size() - pos_) return false;
    text.assign(bytes_.substr(pos_, size));
    pos_ += size;
    return true;
  }
  bool Skip(std::string_view expected) {
    if (bytes_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool ValidKind(std::uint64_t kind) {
  return kind == 1 || kind == 3 || kind == 6 || kind == 7;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

std::int64_t NowTicks() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
constexpr std::int64_t kQuietTicks = 250;  // milliseconds without a viewer before looking again
constexpr int kRetryMs = 100;              // one wait for room at the viewer before sending again

// A socket connected to the viewer at `addr`, or -1 when nobody listens there.
int ConnectTo(const sockaddr_un& addr) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether a socket at addr has a receiver: connecting succeeds. Only a
// refused connection means nobody is there; a socket that cannot be probed
// (someone else's) counts as taken.
bool SomeoneListens(const sockaddr_un& addr) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool refused = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
                       errno == ECONNREFUSED;
  close(fd);
  return !refused;
}

std::string EncodeRecord(const DebugRecord& record) {
  DebugDatagram datagram;
  datagram.channel = std::string(TDebugChannel::kName);
  datagram.pid = static_cast<std::uint32_t>(getpid());
  datagram.record = record;
  return EncodeDebugDatagram(datagram);
}

// One viewer's address, shared by its transport and the datagrams queued for it.
struct Target {
  ~Target() {
    if (fd >= 0) close(fd);
  }
  sockaddr_un addr{};
  // Until then the transport reports that nobody listens.
  std::atomic<std::int64_t> quietUntil{0};
  // False until a viewer was found; the transport then looks for one before
  // it queues a record, so that a missing viewer is noticed at once.
  std::atomic<bool> found{false};
  int fd = -1;            // the sender thread's connected socket; only it uses it
  std::uint64_t lost = 0;  // records refused because the queue was full; under the queue's mutex
};

// The process's one sender thread and its queue. Records are queued by the
// callers, who never wait, and sent in order by the thread, which waits for
// room at the viewer. Neither is ever destroyed: a thread still logging while
// the process ends, after static destruction or std::quick_exit, finds both.
class Sender {
 public:
  static Sender& Get() {
    static Sender* sender = [] {
      auto* created = new Sender;
      // A program that ends right after logging still has its last records
      // delivered, if a viewer takes them within a second.
      std::atexit([] { Get().Drain(); });
      std::at_quick_exit([] { Get().Drain(); });
      return created;
    }();
    return *sender;
  }

  // Queues one datagram, or counts it as lost when the queue is full. Once
  // one was lost, the following ones are too until the queue has emptied by
  // half and the notice of the loss is queued: the notice stands exactly
  // where they would have been, and a flood yields few notices, not one per
  // free place.
  void Enqueue(const std::shared_ptr<Target>& target, std::string bytes) {
    {
      std::lock_guard lock(mutex_);
      if (target->lost > 0 || queue_.size() >= kMaxQueued || queuedBytes_ + bytes.size() > kMaxQueuedBytes) {
        if (target->lost++ == 0) lossy_.push_back(target);
        return;
      }
      queuedBytes_ += bytes.size();
      queue_.push_back(Item{target, std::move(bytes)});
    }
    ready_.notify_one();
  }

 private:
  // Waits until everything queued was sent or dropped, for at most a second.
  void Drain() {
    std::unique_lock lock(mutex_);
    idle_.wait_for(lock, std::chrono::seconds(1), [this] { return queue_.empty() && !busy_; });
  }

  static constexpr std::size_t kMaxQueued = 8192;
  static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

  struct Item {
    std::shared_ptr<Target> target;
    std::string bytes;
  };

  Sender() { std::thread([this] { Run(); }).detach(); }

  [[noreturn]] void Run() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mutex_);
        if (busy_) {
          busy_ = false;
          if (queue_.empty()) idle_.notify_all();
        }
        ready_.wait(lock, [this] { return !queue_.empty(); });
        busy_ = true;
        item = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= item.bytes.size();
        // There is room again, half the queue: where the refused records
        // would have been, one record says how many they were.
        if (queue_.size() <= kMaxQueued / 2 && queuedBytes_ <= kMaxQueuedBytes / 2) {
          for (const auto& target : lossy_) {
            std::string notice = LossNotice(target->lost);
            queuedBytes_ += notice.size();
            queue_.push_back(Item{target, std::move(notice)});
            target->lost = 0;
          }
          lossy_.clear();
        }
      }
      Deliver(item);
    }
  }

  static std::string LossNotice(std::uint64_t lost) {
    DebugRecord record;
    record.kind = DebugKind::Error;
    record.text = std::to_string(lost) + (lost == 1 ? " message" : " messages") +
                  " lost: the diagnostic channel's queue was full";
    record.time = std::chrono::system_clock::now();
    return EncodeRecord(record);
  }

  void Deliver(const Item& item) {
    Target& target = *item.target;
    if (!target.found.load(std::memory_order_relaxed)) return;  // queued just before the viewer left
    bool reconnected = false;
    for (;;) {
      if (target.fd < 0) {
        target.fd = ConnectTo(target.addr);
        if (target.fd < 0) return NobodyListens(item.target);
      }
      if (send(target.fd, item.bytes.data(), item.bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return;
      const int err = errno;
      if (err == EAGAIN || err == EWOULDBLOCK) {
        // The viewer's queue is full: wait until it has read some.
        pollfd p{target.fd, POLLOUT, 0};
        poll(&p, 1, kRetryMs);
        continue;
      }
      if (err == EINTR) continue;
      close(target.fd);
      target.fd = -1;
      if (err != ECONNREFUSED && err != ECONNRESET && err != ENOTCONN) return;  // this one cannot be sent
      // The viewer went away; another may have taken its place.
      if (reconnected) return NobodyListens(item.target);
      reconnected = true;
    }
  }

  // Nobody listens: what is queued for the target is dropped, and its
  // transport stays quiet for a moment instead of building records that
  // would be dropped too. A viewer that starts now misses at most that.
  void NobodyListens(const std::shared_ptr<Target>& target) {
    std::lock_guard lock(mutex_);
    target->quietUntil.store(NowTicks() + kQuietTicks, std::memory_order_relaxed);
    target->found.store(false, std::memory_order_relaxed);
    std::erase_if(queue_, [&](const Item& item) {
      if (item.target != target) return false;
      queuedBytes_ -= item.bytes.size();
      return true;
    });
    target->lost = 0;
    std::erase(lossy_, target);
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;  // the queue is empty and nothing is being sent
  bool busy_ = false;             // the sender thread holds a record
  std::deque<Item> queue_;
  std::size_t queuedBytes_ = 0;
  std::vector<std::shared_ptr<Target>> lossy_;  // targets with records lost
};

class SocketTransport : public DebugTransport {
 public:
  // An empty path means: work it out on first use.
  explicit SocketTransport(std::string path) : path_(std::move(path)), fixed_(!path_.empty()) {}

  // Encodes the record and queues it for the sender thread; never waits.
  void Send(const DebugRecord& record) override {
    std::call_once(setUp_, [this] { SetUp(); });
    if (!target_) return;
    if (!target_->found.load(std::memory_order_relaxed)) {
      // Nobody was found listening yet, or the last viewer went away: look
      // now, so that without a viewer the record is dropped at once and the
      // channel stays quiet for a moment. A search can log thousands of them.
      const int fd = ConnectTo(target_->addr);
      if (fd < 0) {
        target_->quietUntil.store(NowTicks() + kQuietTicks, std::memory_order_relaxed);
        return;
      }
      close(fd);
      target_->quietUntil.store(0, std::memory_order_relaxed);
      target_->found.store(true, std::memory_order_relaxed);
    }
    Sender::Get().Enqueue(target_, EncodeRecord(record));
  }

  bool Listening() const override {
    return !target_ || NowTicks() >= target_->quietUntil.load(std::memory_order_relaxed);
  }

 private:
  void SetUp() {
    if (!fixed_) {
      try {
        path_ = DebugSocketPath();
      } catch (...) {
        return;
      }
    }
    auto target = std::make_shared<Target>();
    if (!FillAddress(path_, target->addr)) return;
    target_ = std::move(target);
  }

  std::string path_;
  bool fixed_;
  std::once_flag setUp_;
  std::shared_ptr<Target> target_;  // null when the path is unusable
};

}  // namespace

std::string EncodeDebugDatagram(const DebugDatagram& datagram) {
  std::string out(kMagic);
  const DebugRecord& r = datagram.record;
  PutLe(out, kVersion, 1);
  PutLe(out, static_cast<std::uint64_t>(r.kind), 1);
  PutLe(out, r.hasData ? 1 : 0, 1);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(r.time.time_since_epoch()).count();
  PutLe(out, static_cast<std::uint64_t>(micros), 8);
  PutLe(out, datagram.pid, 4);
  PutText(out, datagram.channel);
  PutText(out, r.text);
  PutText(out, r.data);
  return out;
}

std::optional<DebugDatagram> DecodeDebugDatagram(std::string_view bytes) {
  Reader in(bytes);
  std::uint64_t version = 0, kind = 0, flags = 0, micros = 0, pid = 0;
  if (!in.Skip(kMagic) || !in.Le(version, 1) || version != kVersion) return std::nullopt;
  if (!in.Le(kind, 1) || !ValidKind(kind) || !in.Le(flags, 1) || flags > 1) return std::nullopt;
  if (!in.Le(micros, 8) || !in.Le(pid, 4)) return std::nullopt;
  // The clock counts finer than microseconds; a time it cannot hold is no time.
  const auto signedMicros = static_cast<std::int64_t>(micros);
  if (signedMicros > kMaxMicros || signedMicros < -kMaxMicros) return std::nullopt;
  DebugDatagram d;
  if (!in.Text(d.channel) || !in.Text(d.record.text) || !in.Text(d.record.data) || !in.AtEnd()) return std::nullopt;
  d.pid = static_cast<std::uint32_t>(pid);
  d.record.kind = static_cast<DebugKind>(kind);
  d.record.hasData = flags == 1;
  d.record.time = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(signedMicros)));
  return d;
}

std::string DebugSocketPath() {
  return (SystemTempDir() / "debugview.sock").string();
}

std::shared_ptr<DebugTransport> MakeSocketTransport(std::string path) {
  if (path.empty()) return nullptr;
  return std::make_shared<SocketTransport>(std::move(path));
}

std::shared_ptr<DebugTransport> MakeDefaultTransport() { return std::make_shared<SocketTransport>(std::string()); }

DebugReceiver::DebugReceiver(std::string path) : path_(std::move(path)) {
  sockaddr_un addr;
  if (!FillAddress(path_, addr)) throw EFileError("Cannot listen at \"" + Utf8ToAnsi(path_) + "\": path too long");
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw EFileError(std::string("Cannot create socket: ") + std::strerror(errno));
  // A socket that someone answers on belongs to a running viewer, which keeps
  // the channel. Only a socket nobody listens on (left by a viewer that did
  // not end cleanly) is replaced; any other kind of file of that name is left
  // alone.
  struct stat st;
  const bool taken = lstat(path_.c_str(), &st) == 0;
  if (taken && S_ISSOCK(st.st_mode)) {
    if (SomeoneListens(addr)) {
      close(fd_);
      fd_ = -1;
      throw EDebugViewerRunning("Another viewer is listening at \"" + Utf8ToAnsi(path_) + "\"");
    }
    unlink(path_.c_str());
  } else if (taken) {
    // bind would say only "Address already in use".
    close(fd_);
    fd_ = -1;
    throw EFileError("Cannot listen at \"" + Utf8ToAnsi(path_) + "\": a file that is no socket has that name");
  }
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    close(fd_);
    fd_ = -1;
    throw EFileError("Cannot listen at \"" + Utf8ToAnsi(path_) + "\": " + std::strerror(err));
  }
}

DebugReceiver::~DebugReceiver() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(path_.c_str());
}

std::optional<DebugDatagram> DebugReceiver::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  std::string buffer(kMaxDatagram, '\0');
  const ssize_t n = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return DecodeDebugDatagram(buffer);
}

std::string FormatDebugLine(const DebugDatagram& d) {
  const auto& r = d.record;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(r.time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>((micros / 1000) % 1000));
  const char* kind = "Message";
  switch (r.kind) {
    case DebugKind::Message: kind = "Message"; break;
    case DebugKind::Error: kind = "Error"; break;
    case DebugKind::EnterScope: kind = "EnterScope"; break;
    case DebugKind::LeaveScope: kind = "LeaveScope"; break;
  }
  std::string line = std::string(stamp) + fraction + " [" + std::to_string(d.pid) + "] " + AnsiToUtf8(d.channel) +
                     " " + kind + "(" + std::to_string(static_cast<int>(r.kind)) + "): " + AnsiToUtf8(r.text);
  if (r.hasData) line += " | data: " + AnsiToUtf8(r.data);
  // One message, one line: line breaks inside texts are shown escaped.
  std::string out;
  for (char c : line) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

}  // namespace veridon
