// How diagnostic messages travel to veridon-debugview: one datagram per
// record on a Unix datagram socket in the user's own temporary folder.
//
// A datagram holds, little-endian: the magic "VDBG", a version byte (1), the
// kind (1 byte), a flag byte (1: data attached), the time (int64
// microseconds since 1970), the sender's process id (uint32), then the
// channel name, the text and the data, each as a uint32 length and its
// Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/debuglog.h"
#include "platform/stream.h"

namespace veridon {

struct DebugDatagram {
  std::string channel;
  std::uint32_t pid = 0;
  DebugRecord record;
};

// Texts longer than this are cut so that a record always fits one datagram.
inline constexpr std::size_t kDebugTextLimit = 32 * 1024;

std::string EncodeDebugDatagram(const DebugDatagram& datagram);
// nullopt for anything that is not a whole, well-formed datagram.
std::optional<DebugDatagram> DecodeDebugDatagram(std::string_view bytes);

// "<SystemTempDir>/debugview.sock" as a native path; EFileError when the
// temporary folder is refused.
std::string DebugSocketPath();

// The channel's real transport for the socket at `path`. Send queues the
// record (up to 8192 of them, 16 MiB) and returns at once; one sender thread
// of the process, never ended, sends them in order and waits for a viewer
// that is slow to read, so that a running viewer gets them all. What does
// not fit the queue is lost, and the viewer is then told how many were.
// Silent while nobody listens there: records are dropped, and Listening()
// is false for a moment. At exit it waits up to a second for what is queued.
std::shared_ptr<DebugTransport> MakeSocketTransport(std::string path);

// Another viewer listens at the socket; it keeps the channel.
class EDebugViewerRunning : public EFileError {
 public:
  using EFileError::EFileError;
};

// The viewer's end: binds the socket and receives datagrams. A socket that a
// running viewer listens on is left to it (EDebugViewerRunning); a stale one,
// left by a viewer that did not end cleanly, is replaced.
class DebugReceiver {
 public:
  explicit DebugReceiver(std::string path);  // EFileError when it cannot bind
  ~DebugReceiver();
  DebugReceiver(const DebugReceiver&) = delete;
  DebugReceiver& operator=(const DebugReceiver&) = delete;
  // Waits up to timeoutMs (-1: no limit) for one datagram; nullopt on timeout,
  // on an interrupted wait, or for a datagram that does not decode.
  std::optional<DebugDatagram> Receive(int timeoutMs);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// One line for the viewer: time, process, channel, kind, text and data (UTF-8).
std::string FormatDebugLine(const DebugDatagram& datagram);

// Windows: what the programs of this session send with OutputDebugString,
// received as a debug viewer receives it (the system's "DBWIN_BUFFER" and its
// two events), also under Wine, whose own debug output does not show it.
// Only one viewer listens at a time: a second one gets EDebugViewerRunning.
class DebugStringReceiver {
 public:
  DebugStringReceiver();  // EFileError when the buffer cannot be made
  ~DebugStringReceiver();
  DebugStringReceiver(const DebugStringReceiver&) = delete;
  DebugStringReceiver& operator=(const DebugStringReceiver&) = delete;

  struct Message {
    std::uint32_t pid = 0;
    std::string text;  // UTF-8, without the line's end
  };
  // Waits up to timeoutMs for one message; nullopt when none came.
  std::optional<Message> Receive(int timeoutMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veridon
