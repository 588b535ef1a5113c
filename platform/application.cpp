#include "platform/application.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace veridon {
namespace {

// Without an event loop the calling thread is the main thread's stand-in:
// operations run where they are asked for.
class HeadlessApplication : public Application {
 public:
  void RunOnMainThread(const std::function<void()>& op) override {
    if (!terminated_.load()) op();
  }
  void Terminate() override { terminated_.store(true); }
  bool Terminated() const override { return terminated_.load(); }

 private:
  std::atomic<bool> terminated_{false};
};

// The installed application and every one installed before it. None is ever
// destroyed: a worker thread may still hold a reference to an earlier one.
struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<Application>> all;
  std::atomic<Application*> current{nullptr};
};

Registry& TheRegistry() {
  static auto* registry = [] {
    auto* r = new Registry;
    r->all.push_back(std::make_unique<HeadlessApplication>());
    r->current.store(r->all.back().get());
    return r;
  }();
  return *registry;
}

}  // namespace

std::unique_ptr<Application> MakeHeadlessApplication() { return std::make_unique<HeadlessApplication>(); }

Application& GetApplication() { return *TheRegistry().current.load(); }

void SetApplication(std::unique_ptr<Application> app) {
  if (!app) return;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.all.push_back(std::move(app));
  r.current.store(r.all.back().get());
}

}  // namespace veridon
