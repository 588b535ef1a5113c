/*
 * Carries debug records to a viewer over a Unix datagram socket: a sending transport, a receiver
 * and the byte format between them. Send wraps a record with channel name and process id, encodes
 * it and calls sendto on the caller's thread; the receiver polls, reads one datagram and decodes
 * it, and the formatter turns the result into a line. Encoder and decoder must handle the fields
 * in the same order. The socket is opened on the first Send, and a send that finds no viewer
 * starts a short quiet period that Listening() reports.
 */
#include "platform/debugwire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/stream.h"
#include "platform/tempdir.h"

namespace veridon {
namespace {

constexpr std::string_view kMagic = "VDBG";
constexpr std::uint8_t kVersion = 1;
// Half the clock's range in microseconds, so converting a received time to the clock's finer ticks
// cannot overflow. With a nanosecond clock this is about 146 years either side of 1970.
constexpr std::int64_t kMaxMicros =
    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::duration::max()).count() / 2;
// Three texts at their limit plus room for the fixed fields: 163840 bytes, while the encoder
// produces at most 98304 + 31.
constexpr std::size_t kMaxDatagram = 3 * kDebugTextLimit + 64 * 1024;

void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Cuts before writing the length, so the length always matches the bytes that follow.
void PutText(std::string& out, std::string_view text) {
  text = text.substr(0, kDebugTextLimit);
  PutLe(out, text.size(), 4);
  out.append(text);
}

// A cursor over received bytes. pos_ never passes the end, so the subtractions below cannot wrap
// and substr cannot throw.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Le(std::uint64_t& value, int bytes) {
    if (bytes_.size() - pos_ < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    // Without the unsigned char step, a byte of 0x80 or more could be sign-extended and spoil the
    // higher bytes.
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }
  bool Text(std::string& text) {
    std::uint64_t size = 0;
    // The length comes from the datagram and may claim up to 4 GiB, so it is checked against what
    // is left before anything is copied.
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

// Must stay in step with DebugKind: a kind missing here makes the decoder reject the whole
// datagram.
bool ValidKind(std::uint64_t kind) {
  return kind == 1 || kind == 3 || kind == 6 || kind == 7;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The strict limit leaves at least one zero byte from the memset as terminator; with a 108-byte
  // sun_path, 107 bytes fit.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

class SocketTransport : public DebugTransport {
 public:
  // An empty path means: work it out on first use.
  explicit SocketTransport(std::string path) : path_(std::move(path)), fixed_(!path_.empty()) {}
  ~SocketTransport() override {
    if (fd_ >= 0) close(fd_);
  }

  void Send(const DebugRecord& record) override {
    // Concurrent first senders wait here until the socket and address are ready; afterwards both
    // are only read.
    std::call_once(setUp_, [this] { SetUp(); });
    if (fd_ < 0) return;
    DebugDatagram datagram;
    datagram.channel = std::string(TDebugChannel::kName);
    datagram.pid = static_cast<std::uint32_t>(getpid());
    datagram.record = record;
    const std::string bytes = EncodeDebugDatagram(datagram);
    // Non-blocking: with no viewer (ENOENT, ECONNREFUSED) or a full queue
    // (EAGAIN) the record is dropped.
    if (sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr_),
               sizeof addr_) < 0 &&
        (errno == ENOENT || errno == ECONNREFUSED)) {
      // Nobody listens. Stay quiet for a moment instead of paying a system
      // call per message: a search can log thousands of them. A viewer that
      // starts now misses at most this interval.
      quietUntil_.store(NowTicks() + kQuietTicks, std::memory_order_relaxed);
    }
  }

  // True until a send first finds nobody. A failure at tick 1000 gives false up to 1249 and true
  // again at 1250, when the next message probes for a viewer.
  bool Listening() const override { return NowTicks() >= quietUntil_.load(std::memory_order_relaxed); }

 private:
  void SetUp() {
    if (!fixed_) {
      try {
        path_ = DebugSocketPath();
      } catch (...) {
        // Swallowed so that call_once counts as done: an exception would leave the flag unset and
        // repeat the lookup on every Send. fd_ stays -1 and later records are dropped.
        return;
      }
    }
    if (!FillAddress(path_, addr_)) return;
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  }

  // Uses the steady clock, so setting the system time cannot stretch or cut the quiet period.
  static std::int64_t NowTicks() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static constexpr std::int64_t kQuietTicks = 250;  // milliseconds

  // Declared before fixed_, whose initialiser reads it.
  std::string path_;
  bool fixed_;
  std::atomic<std::int64_t> quietUntil_{0};
  std::once_flag setUp_;
  sockaddr_un addr_{};
  int fd_ = -1;
};

}  // namespace

std::string EncodeDebugDatagram(const DebugDatagram& datagram) {
  std::string out(kMagic);
  const DebugRecord& r = datagram.record;
  PutLe(out, kVersion, 1);
  PutLe(out, static_cast<std::uint64_t>(r.kind), 1);
  // Sent separately from the data's length, so attached but empty data differs from none.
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
  // Checked before the conversion below, which would otherwise overflow.
  if (signedMicros > kMaxMicros || signedMicros < -kMaxMicros) return std::nullopt;
  DebugDatagram d;
  // Bytes left over after the third text also make the datagram invalid.
  if (!in.Text(d.channel) || !in.Text(d.record.text) || !in.Text(d.record.data) || !in.AtEnd()) return std::nullopt;
  d.pid = static_cast<std::uint32_t>(pid);
  d.record.kind = static_cast<DebugKind>(kind);
  d.record.hasData = flags == 1;
  d.record.time = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(signedMicros)));
  return d;
}

std::string DebugSocketPath() {
  return ResolvePath(SystemTempDir() + "debugview.sock").string();
}

std::shared_ptr<DebugTransport> MakeSocketTransport(std::string path) {
  // The transport's constructor takes an empty path as a request for the default one, so it is
  // refused here; the channel treats a null transport as switched off.
  if (path.empty()) return nullptr;
  return std::make_shared<SocketTransport>(std::move(path));
}

std::shared_ptr<DebugTransport> MakeDefaultTransport() { return std::make_shared<SocketTransport>(std::string()); }

DebugReceiver::DebugReceiver(std::string path) : path_(std::move(path)) {
  sockaddr_un addr;
  if (!FillAddress(path_, addr)) throw EFileError("Cannot listen at \"" + Utf8ToAnsi(path_) + "\": path too long");
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw EFileError(std::string("Cannot create socket: ") + std::strerror(errno));
  // A socket left by a viewer that did not end cleanly is replaced; any
  // other kind of file of that name is left alone.
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path_.c_str());
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved because close may change errno before the message is built.
    const int err = errno;
    // The destructor does not run when a constructor throws, so the socket is closed by hand.
    close(fd_);
    fd_ = -1;
    throw EFileError("Cannot listen at \"" + Utf8ToAnsi(path_) + "\": " + std::strerror(err));
  }
}

DebugReceiver::~DebugReceiver() {
  if (fd_ < 0) return;
  close(fd_);
  // Closing leaves the name in the file system, so it is removed separately.
  unlink(path_.c_str());
}

std::optional<DebugDatagram> DebugReceiver::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  std::string buffer(kMaxDatagram, '\0');
  // Non-blocking, so that the wait stays bounded by poll's timeout even if nothing can be read
  // after all.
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
  // 1234567 microseconds give second 1 and fraction ".234"; the rest is cut, not rounded.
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
  // Working bytewise is sound in UTF-8, where no multibyte character contains the codes of CR or
  // LF.
  for (char c : line) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

}  // namespace veridon
