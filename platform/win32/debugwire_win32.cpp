// The diagnostic channel on Windows: OutputDebugStringW, which every debug
// viewer shows. OutputDebugString waits while a viewer is slow to take a
// message (up to seconds), so Send only queues the record and one sender
// thread of the process, never ended, passes the queue on in order.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ansi.h"
#include "platform/debugwire.h"
#include "platform/win32/win32.h"

namespace veridon {
namespace {

const char* KindName(DebugKind kind) {
  switch (kind) {
    case DebugKind::Message: return "Message";
    case DebugKind::Error: return "Error";
    case DebugKind::EnterScope: return "Enter";
    case DebugKind::LeaveScope: return "Leave";
  }
  return "Message";
}

// "[Veridon] General Error: text | data", one line per record.
std::wstring LineOf(const DebugRecord& record) {
  std::string line = "[Veridon] " + std::string(TDebugChannel::kName) + " " + KindName(record.kind) + ": ";
  line += record.text.substr(0, kDebugTextLimit);
  if (record.hasData) line += " | " + record.data.substr(0, kDebugTextLimit);
  line += "\n";
  return win32::Wide(line);
}

class DebugStringTransport : public DebugTransport {
 public:
  void Send(const DebugRecord& record) override {
    std::wstring line = LineOf(record);
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kQueueLimit) {
      ++lost_;
      return;
    }
    queue_.push_back(std::move(line));
    if (!started_) {
      started_ = true;
      std::thread([this] { Run(); }).detach();
    }
    ready_.notify_one();
  }

 private:
  static constexpr std::size_t kQueueLimit = 8192;

  void Run() {
    for (;;) {
      std::wstring line;
      std::size_t lost = 0;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || lost_ > 0; });
        lost = lost_;
        lost_ = 0;
        if (!queue_.empty()) {
          line = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      if (lost > 0) {
        OutputDebugStringW(
            (L"[Veridon] General Error: " + std::to_wstring(lost) + L" messages lost (queue full)\n").c_str());
      }
      if (!line.empty()) OutputDebugStringW(line.c_str());
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::wstring> queue_;
  std::size_t lost_ = 0;
  bool started_ = false;
};

}  // namespace

// Never destroyed: the sender thread and a thread that outlives main() use it.
std::shared_ptr<DebugTransport> MakeDefaultTransport() {
  static auto* transport = new std::shared_ptr<DebugTransport>(std::make_shared<DebugStringTransport>());
  return *transport;
}

}  // namespace veridon
