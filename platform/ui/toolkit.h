// The window seam, part 3: the toolkit that builds windows from their
// descriptions and runs the message loop. The program installs one at start
// (Qt on Linux: platform/qt/; Win32 on Windows; the recording one in tests:
// platform/recording/) before it creates its first window.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/controls.h"

namespace veridon::ui {

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // A new window built from desc, hidden; owner (may be null) is the window
  // it belongs to: it stays above its owner and a modal one blocks it.
  virtual std::unique_ptr<Form> CreateForm(const FormDesc& desc, Form* owner) = 0;
  virtual std::unique_ptr<Timer> CreateTimer() = 0;
  // An empty popup menu that belongs to owner.
  virtual std::unique_ptr<PopupMenu> CreatePopupMenu(Form& owner) = 0;

  // The primary screen, the whole desktop (all screens together) and the
  // primary screen's work area (the desktop without the taskbar; nullopt when
  // the system cannot say), in screen coordinates.
  virtual Rect ScreenRect() const = 0;
  virtual Rect DesktopRect() const = 0;
  virtual std::optional<Rect> WorkArea() const = 0;

  // Runs handler on the main thread each time the message queue has run dry,
  // just before the loop waits for the next message (the action framework's
  // refresh of its commands). Returns an id for RemoveIdleHandler.
  virtual int AddIdleHandler(std::function<void()> handler) = 0;
  virtual void RemoveIdleHandler(int id) = 0;

  // Runs the message loop until the main form closes or the application is
  // told to terminate (Application::Terminate); returns the exit code.
  virtual int RunMessageLoop() = 0;
};

// The installed toolkit. There is none until SetToolkit (std::logic_error).
Toolkit& GetToolkit();
bool HasToolkit();
// Installs toolkit for the process (replacing the previous one) and returns
// the previous one.
std::unique_ptr<Toolkit> SetToolkit(std::unique_ptr<Toolkit> toolkit);

}  // namespace veridon::ui
