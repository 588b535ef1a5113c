// Temporary files and folders that an interrupted program removes.
//
// A program that leaves work in progress on disk (a half-written CD root, a
// decoded manifest) calls CleanUpOnInterrupt first thing in main, before any
// other thread exists. SIGINT, SIGTERM and SIGHUP are then blocked in every
// thread and taken by one thread of their own, which, on the first of them,
// removes every path registered at that moment and ends the process by that
// signal (its default action), so that the caller sees how it ended. Nothing
// runs in a signal handler: the removal is ordinary code on that thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace veridon {

void CleanUpOnInterrupt();

// Registers a path (a file or a folder, removed with everything in it) for
// the object's lifetime. Without CleanUpOnInterrupt it has no effect.
class TRemoveOnInterrupt {
 public:
  TRemoveOnInterrupt() = default;
  explicit TRemoveOnInterrupt(const std::filesystem::path& path) { Set(path); }
  ~TRemoveOnInterrupt() { Clear(); }
  TRemoveOnInterrupt(const TRemoveOnInterrupt&) = delete;
  TRemoveOnInterrupt& operator=(const TRemoveOnInterrupt&) = delete;

  void Set(const std::filesystem::path& path);  // replaces an earlier registration
  // Calls make, which creates a file or folder and returns its path, and
  // registers that path, with no moment between the two at which an
  // interrupt would leave it behind (an interrupt taken meanwhile waits for
  // the registration). make must not use TRemoveOnInterrupt itself; what it
  // raises propagates, with nothing registered.
  void Create(const std::function<std::filesystem::path()>& make);
  void Clear();
  // Calls putInPlace, which moves the registered path to its final name, and
  // then deregisters the path, as one step for an interrupt: an interrupt that
  // is being handled removes the path and putInPlace never runs (the process
  // ends first); a later one leaves the final name alone. With keep the path
  // stays registered (it then holds what was moved out of the way, such as an
  // exchanged older folder). putInPlace must not use TRemoveOnInterrupt;
  // what it raises propagates, with the path still registered.
  void PutInPlace(const std::function<void()>& putInPlace, bool keep = false);

 private:
  std::uint64_t id_ = 0;
};

// Registers a program that this one started (by its process id) for the
// object's lifetime: an interrupt passes its signal on to the program and
// waits until it has ended before the paths are removed, so that nothing it
// started goes on writing after the tool has gone (a signal sent to the tool
// alone, by kill or a supervisor, reaches no child otherwise). Start calls
// start, which starts the program and returns its id, with no moment between
// the two at which an interrupt would miss it. Without CleanUpOnInterrupt it
// has no effect. Once an interrupt is being handled, the destructor waits
// for the end of the process.
class TStopOnInterrupt {
 public:
  TStopOnInterrupt() = default;
  ~TStopOnInterrupt() { Clear(); }
  TStopOnInterrupt(const TStopOnInterrupt&) = delete;
  TStopOnInterrupt& operator=(const TStopOnInterrupt&) = delete;

  int Start(const std::function<int()>& start);
  void Clear();

 private:
  std::uint64_t id_ = 0;
};

}  // namespace veridon
