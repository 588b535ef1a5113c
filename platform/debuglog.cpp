#include "platform/debuglog.h"

namespace veridon {
namespace {

// The channel's state lives apart from the channel object and is never
// destroyed: a thread still running while the process ends may log.
struct ChannelState {
  std::mutex mutex;  // held only to copy or swap the transport
  std::shared_ptr<DebugTransport> transport = MakeDefaultTransport();
};

ChannelState& State() {
  static auto* state = new ChannelState;
  return *state;
}

std::shared_ptr<DebugTransport> CurrentTransport() {
  ChannelState& state = State();
  std::lock_guard lock(state.mutex);
  return state.transport;
}

void Post(DebugKind kind, std::string_view text, std::string_view data, bool hasData) {
  try {
    const std::shared_ptr<DebugTransport> transport = CurrentTransport();
    if (!transport || !transport->Listening()) return;
    DebugRecord record;
    record.kind = kind;
    record.text = std::string(text);
    record.data = std::string(data);
    record.hasData = hasData;
    record.time = std::chrono::system_clock::now();
    transport->Send(record);
  } catch (...) {
    // Nothing in the program depends on a message being delivered.
  }
}

// Constant-initialised and trivially destructible, so that it can be used
// from any other unit's initialisation and after main() has returned.
constinit TDebugChannel gChannel;

}  // namespace

TDebugChannel& DebugLog = gChannel;

void TDebugChannel::Message(std::string_view text) { Post(DebugKind::Message, text, {}, false); }
void TDebugChannel::Error(std::string_view text) { Post(DebugKind::Error, text, {}, false); }
void TDebugChannel::MessageWithData(std::string_view text, std::string_view data) {
  Post(DebugKind::Message, text, data, true);
}
void TDebugChannel::EnterScope(std::string_view scope) { Post(DebugKind::EnterScope, scope, {}, false); }
void TDebugChannel::LeaveScope(std::string_view scope) { Post(DebugKind::LeaveScope, scope, {}, false); }

bool TDebugChannel::Listening() const {
  try {
    const std::shared_ptr<DebugTransport> transport = CurrentTransport();
    return transport && transport->Listening();
  } catch (...) {
    return false;
  }
}

std::shared_ptr<DebugTransport> TDebugChannel::SetTransport(std::shared_ptr<DebugTransport> transport) {
  ChannelState& state = State();
  std::lock_guard lock(state.mutex);
  state.transport.swap(transport);
  return transport;
}

void DebugRecorder::Send(const DebugRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<DebugRecord> DebugRecorder::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void DebugRecorder::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace veridon
