// The diagnostic channel on Windows: OutputDebugStringW, which every debug
// viewer shows. OutputDebugString waits while a viewer is slow to take a
// message (up to seconds), so Send only queues the record and one sender
// thread of the process, never ended, passes the queue on in order.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/ansi.h"
#include "platform/cdpath.h"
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
            (L"[Veridon] General Error: " + win32::Wide(std::to_string(lost)) + L" messages lost (queue full)\n").c_str());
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

// The buffer's layout, as every debug viewer and OutputDebugString know it:
// the sender's process id, then its text (the system's ANSI code page), NUL
// ended. A sender waits for "buffer ready", writes, and signals "data ready".
struct DebugStringReceiver::Impl {
  static constexpr DWORD kBufferSize = 4096;
  HANDLE mutex = nullptr;
  HANDLE bufferReady = nullptr;
  HANDLE dataReady = nullptr;
  HANDLE mapping = nullptr;
  const char* view = nullptr;

  ~Impl() {
    if (view != nullptr) UnmapViewOfFile(view);
    for (HANDLE h : {mapping, dataReady, bufferReady, mutex}) {
      if (h != nullptr) CloseHandle(h);
    }
  }
};

DebugStringReceiver::DebugStringReceiver() : impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  // The senders open this mutex to take turns in the buffer.
  i.mutex = CreateMutexW(nullptr, FALSE, L"DBWinMutex");
  i.mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, Impl::kBufferSize, L"DBWIN_BUFFER");
  if (i.mapping == nullptr) throw EFileError("Cannot create the debug buffer: " + win32::ErrorText(GetLastError()));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    throw EDebugViewerRunning("Another debug viewer is listening (DBWIN_BUFFER exists)");
  }
  i.bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  i.dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  i.view = static_cast<const char*>(MapViewOfFile(i.mapping, FILE_MAP_READ, 0, 0, Impl::kBufferSize));
  if (i.bufferReady == nullptr || i.dataReady == nullptr || i.view == nullptr) {
    throw EFileError("Cannot listen for debug messages: " + win32::ErrorText(GetLastError()));
  }
  SetEvent(i.bufferReady);
}

DebugStringReceiver::~DebugStringReceiver() = default;

std::optional<DebugStringReceiver::Message> DebugStringReceiver::Receive(int timeoutMs) {
  Impl& i = *impl_;
  if (WaitForSingleObject(i.dataReady, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  Message m;
  std::memcpy(&m.pid, i.view, sizeof(DWORD));
  const char* text = i.view + sizeof(DWORD);
  const std::size_t length = strnlen(text, Impl::kBufferSize - sizeof(DWORD));
  std::string ansi(text, length);
  SetEvent(i.bufferReady);
  while (!ansi.empty() && (ansi.back() == '\n' || ansi.back() == '\r')) ansi.pop_back();
  // The system's ANSI code page, whatever it is, to UTF-16 and on to UTF-8.
  const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), wide);
  m.text = NativeText(NativePath(std::move(w)));
  return m;
}

}  // namespace veridon
