// The diagnostic channel: one process-wide channel named "General",
// "All nonspecific messages". Its operations return at once, report nothing
// back, never block, and may be called from any thread. Messages reach
// veridon-debugview while one runs; otherwise they go nowhere.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

enum class DebugKind : int { Message = 1, Error = 3, EnterScope = 6, LeaveScope = 7 };

struct DebugRecord {
  DebugKind kind = DebugKind::Message;
  std::string text;  // Windows-1252
  std::string data;  // Windows-1252; empty when none attached
  bool hasData = false;
  std::chrono::system_clock::time_point time;
};

class DebugTransport {
 public:
  virtual ~DebugTransport() = default;
  virtual void Send(const DebugRecord& record) = 0;  // must not block
  // False while the transport knows that nobody receives (no viewer runs);
  // the channel then builds no record at all.
  virtual bool Listening() const { return true; }
};

// Keeps every record; for tests.
class DebugRecorder : public DebugTransport {
 public:
  void Send(const DebugRecord& record) override;
  std::vector<DebugRecord> Records() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<DebugRecord> records_;
};

class TDebugChannel {
 public:
  static constexpr std::string_view kName = "General";
  static constexpr std::string_view kDescription = "All nonspecific messages";

  void Message(std::string_view text);
  void Error(std::string_view text);
  void MessageWithData(std::string_view text, std::string_view data);
  void EnterScope(std::string_view scope);
  void LeaveScope(std::string_view scope);

  // True when a message written now would reach a transport that listens.
  // Lets a caller skip work whose only product is messages nobody receives.
  bool Listening() const;

  // Replaces the transport (the real one by default); returns the previous
  // one. The channel itself is never destroyed, so a thread that outlives
  // main() may still call it.
  std::shared_ptr<DebugTransport> SetTransport(std::shared_ptr<DebugTransport> transport);
};

// The system's transport, installed when the channel is first used: on POSIX
// systems datagrams to veridon-debugview (platform/debugwire.h), on Windows
// the debugger output that any debug viewer shows.
std::shared_ptr<DebugTransport> MakeDefaultTransport();

// The process-wide channel: DebugLog.Message("..."), from either thread.
extern TDebugChannel& DebugLog;

}  // namespace veridon
