// One menu per disc: the first run of the menu on a CD root holds the disc
// for as long as it runs; a later start on the same disc brings the running
// menu's main window to the front and ends, so that two menus never stand on
// top of each other and never verify the same disc at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/native_path.h"

namespace veridon {

// The disc's name for the claim: the CD root's identity on its volume (the
// same folder under any spelling of its path, a drive letter or a mapped
// folder), as text fit for a file or object name. Empty when the system
// cannot say.
std::string DiscKey(const NativePath& root);

class TDiscClaim {
 public:
  // Claims the disc at `root` for this run. Windows: a named mutex, with the
  // main window's handle published beside it. POSIX systems: a file lock in
  // the user's private temporary folder, with a socket beside it on which
  // the running menu hears from later starts. Where the claim cannot be made
  // at all (no key, no private folder), the run goes on as the disc's menu.
  explicit TDiscClaim(const NativePath& root);
  ~TDiscClaim();
  TDiscClaim(const TDiscClaim&) = delete;
  TDiscClaim& operator=(const TDiscClaim&) = delete;

  // Whether this run is the disc's menu. False: another run holds the disc
  // and has been asked to bring its main window to the front (Windows: the
  // window is found and brought to the front from here, waiting up to a few
  // seconds for it to appear; POSIX: the running menu is sent a message), and
  // this run should end. When the other run ends while this one waits, this
  // run takes the disc over.
  bool Held() const { return held_; }

  // Once the main window exists: later starts bring it to the front.
  // `window` is its system handle (an HWND on Windows, unused elsewhere);
  // `bringToFront` is run on the main thread where the running menu must do
  // it itself (POSIX). Only for a claim that is held.
  void Announce(std::uintptr_t window, std::function<void()> bringToFront);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool held_ = true;
};

}  // namespace veridon
